// An enum's established texts as one table, read both ways, so that the text of a value and the
// value of a text can never disagree.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace kl {

template <typename Enum, size_t N>
using EnumTexts = std::array<std::pair<Enum, std::string_view>, N>;

// "" for a value the table does not hold.
template <typename Enum, size_t N>
constexpr std::string_view EnumText(const EnumTexts<Enum, N>& table, Enum value) {
  for (const auto& [entry, text] : table) {
    if (entry == value) return text;
  }
  return {};
}

// Exact comparison; nothing for a text the table does not hold.
template <typename Enum, size_t N>
constexpr std::optional<Enum> ParseEnumText(const EnumTexts<Enum, N>& table,
                                            std::string_view text) {
  for (const auto& [entry, entryText] : table) {
    if (entryText == text) return entry;
  }
  return std::nullopt;
}

}  // namespace kl
