// The few ways the program reads words and numbers out of text: cue sheets, the emulated
// drive's disc and faults files, sense triples, drive addresses, device node names, options.
// Each reader says itself what else it takes (a length limit, a hexadecimal base); what is
// read here is read the same way everywhere.
#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

namespace kl {

// The whole of `text` as a number in [min, max], written with the digits of `base` (2 to 36,
// letters in either case). A '-' in front is read only where min is below zero. A blank, a
// '+', a "0x", anything after the digits, and a value outside [min, max] or outside T make it
// no number: nothing wraps round and nothing is clamped.
template <std::integral T>
requires(!std::same_as<T, bool>) std::optional<T> ParseInt(std::string_view text,
                                                           std::type_identity_t<T> min,
                                                           std::type_identity_t<T> max,
                                                           int base = 10) {
  if (text.empty()) return std::nullopt;
  if constexpr (std::is_signed_v<T>) {
    if (text.front() == '-' && min >= 0) return std::nullopt;
  }
  T value{};
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

// The words of `text`: its runs of characters other than `blanks`; never an empty word.
std::vector<std::string_view> SplitWords(std::string_view text, std::string_view blanks = " \t");

// Letter case of A-Z and a-z only: keywords and file extensions compare the same under every
// locale (a Turkish one lower-cases 'I' to a letter outside ASCII), other bytes stay as they are.
constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace kl
