/*
 * Orders, converts and shortens the identifiers of directory records. The char and char16_t
 * versions share templates, so primary and Joliet names follow the same rules and differ in how
 * units compare and where a name may be cut. JolietName replaces characters but does not shorten;
 * Distinct then fits the names of one directory to a length by way of Numbered, and JolietBytes
 * gives the form that is stored.
 */
#include "isobuilder/iso_names.h"

#include <algorithm>
#include <map>
#include <set>

namespace kl {

namespace {

// Padding makes the result differ from a plain byte comparison. "A.B" sorts before "A-B.C",
// because the blank that fills up "A" is below "-", whereas byte by byte "-" comes before ".".
template <typename Char>
bool EcmaLess(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  const auto split = [](std::basic_string_view<Char> text) {
    const size_t dot = text.find(Char('.'));
    if (dot == text.npos) return std::pair{text, std::basic_string_view<Char>()};
    return std::pair{text.substr(0, dot), text.substr(dot + 1)};
  };
  // Compares as if the shorter were filled up with blanks; returns <0, 0 or >0.
  const auto padded = [](std::basic_string_view<Char> x, std::basic_string_view<Char> y) {
    const size_t length = std::max(x.size(), y.size());
    for (size_t i = 0; i < length; ++i) {
      const auto cx = static_cast<uint32_t>(i < x.size() ? x[i] : Char(' '));
      const auto cy = static_cast<uint32_t>(i < y.size() ? y[i] : Char(' '));
      // Narrow characters are compared as unsigned bytes, so UTF-8 bytes from 0x80 up sort after
      // ASCII even where char is signed.
      if constexpr (sizeof(Char) == 1) {
        if (static_cast<uint8_t>(cx) != static_cast<uint8_t>(cy)) {
          return static_cast<uint8_t>(cx) < static_cast<uint8_t>(cy) ? -1 : 1;
        }
      } else if (cx != cy) {
        return cx < cy ? -1 : 1;
      }
    }
    return 0;
  };
  const auto [nameA, extA] = split(a);
  const auto [nameB, extB] = split(b);
  if (const int byName = padded(nameA, nameB); byName != 0) return byName < 0;
  if (const int byExtension = padded(extA, extB); byExtension != 0) return byExtension < 0;
  return padded(a, b) == 0 ? a < b : false;
}

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// How much of the name may stay when `keep` units are to remain: UTF-8 is cut before a
// character's first byte.
size_t CutAt(std::string_view name, size_t keep) {
  while (keep > 0 && keep < name.size() && IsContinuationByte(name[keep])) --keep;
  return keep;
}
// Every UCS-2 unit is a whole character, since JolietName lets no surrogates through, so any
// position is a good place to cut.
size_t CutAt(std::u16string_view name, size_t keep) {
  (void)name;
  return keep;
}

// The stem alone gives way. A 70-unit name ending in ".txt" with maximum 64 and number 2 keeps 64
// - 2 - 4 = 58 units of its stem, followed by "~2.txt".
template <typename Char>
std::basic_string<Char> Numbered(std::basic_string_view<Char> name, size_t maxLength,
                                 size_t number) {
  std::basic_string<Char> suffix;
  if (number > 0) {
    suffix.push_back(Char('~'));
    for (char digit : std::to_string(number)) suffix.push_back(Char(digit));
  }
  // An extension is kept when it takes at most a quarter of the room.
  std::basic_string_view<Char> extension;
  const size_t dot = name.rfind(Char('.'));
  // The length tested includes the dot, so a limit of 64 keeps extensions of up to 15 characters.
  // A dot at the very start begins no extension: ".profile" is all stem.
  if (dot != name.npos && dot > 0 && name.size() - dot <= maxLength / 4) {
    extension = name.substr(dot);
  }
  const std::basic_string_view<Char> stem = name.substr(0, name.size() - extension.size());
  // The sizes are unsigned, so the comparison keeps the subtraction from wrapping round.
  const size_t room = maxLength > suffix.size() + extension.size()
                          ? maxLength - suffix.size() - extension.size()
                          : 0;
  std::basic_string<Char> result(stem.substr(0, CutAt(stem, std::min(room, stem.size()))));
  result += suffix;
  result += extension;
  return result;
}

// Works in two passes so that a name which already fits is never taken by a numbered one. For "a",
// "a", "a~1" the first pass claims "a" and "a~1", and the second "a" finds "a~1" taken and becomes
// "a~2".
template <typename String>
void Distinct(std::vector<String>& names, size_t maxLength) {
  std::set<String> taken;
  std::vector<size_t> renamed;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].size() <= maxLength && taken.insert(names[i]).second) continue;
    renamed.push_back(i);
  }
  // A name cut to fit keeps its cut form when no sibling has it; the rest are numbered, each
  // original name counting on from where it stopped.
  std::map<String, size_t> nextNumber;
  for (const size_t i : renamed) {
    const String original = names[i];
    if (original.size() > maxLength) {
      String cut = Numbered<typename String::value_type>(original, maxLength, 0);
      if (taken.insert(cut).second) {
        names[i] = std::move(cut);
        continue;
      }
    }
    // The counter is kept per original name, so many equal names do not try the same numbers
    // again. The loop ends because the number rises with each try while the taken names are
    // finite.
    size_t& number = nextNumber[original];
    String candidate;
    do {
      candidate = Numbered<typename String::value_type>(original, maxLength, ++number);
    } while (!taken.insert(candidate).second);
    names[i] = std::move(candidate);
  }
}

}  // namespace

bool IsoIdentifierLess(std::string_view a, std::string_view b) {
  return EcmaLess(a, b);
}

bool JolietIdentifierLess(std::u16string_view a, std::u16string_view b) {
  return EcmaLess(a, b);
}

std::u16string JolietName(std::string_view utf8) {
  std::u16string name;
  name.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length; 0 marks a byte that cannot begin a character, such
    // as a stray continuation byte.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    uint32_t code = length == 1   ? lead
                    : length == 2 ? lead & 0x1F
                    : length == 3 ? lead & 0x0F
                                  : lead & 0x07;
    // The length is checked before any further byte is read, so a sequence cut off at the end of
    // the name is invalid instead of read past. For C3 A9 the code starts as 0x03 and becomes 0x03
    // * 64 + 0x29 = 0xE9.
    bool valid = length > 0 && i + length <= utf8.size();
    for (size_t k = 1; valid && k < length; ++k) {
      valid = IsContinuationByte(utf8[i + k]);
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    // Overlong forms and surrogates are not characters either.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The bytes C0 AF would decode to 0x2F, a slash, but two-byte forms must reach 0x80, so they
    // are refused.
    if (valid && (code < kSmallest[length] || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
    // Only one byte is skipped, so decoding picks up again at the next possible lead byte and each
    // bad byte gives its own "_".
    if (!valid) {
      name.push_back(u'_');
      ++i;
      continue;
    }
    i += length;
    const bool forbidden = code < 0x20 || code == '*' || code == '/' || code == ':' ||
                           code == ';' || code == '?' || code == '\\' || code > 0xFFFF;
    name.push_back(forbidden ? u'_' : static_cast<char16_t>(code));
  }
  return name;
}

// The result is twice as long as the name: 64 characters give 128 bytes, and that byte count is
// what record lengths are computed from.
std::string JolietBytes(std::u16string_view name) {
  std::string bytes;
  bytes.reserve(name.size() * 2);
  for (const char16_t unit : name) {
    bytes.push_back(static_cast<char>(unit >> 8));
    bytes.push_back(static_cast<char>(unit & 0xFF));
  }
  return bytes;
}

std::string NumberedName(std::string_view name, size_t maxLength, size_t number) {
  return Numbered<char>(name, maxLength, number);
}

std::u16string NumberedName(std::u16string_view name, size_t maxLength, size_t number) {
  return Numbered<char16_t>(name, maxLength, number);
}

void MakeDistinct(std::vector<std::string>& names, size_t maxLength) {
  Distinct(names, maxLength);
}

void MakeDistinct(std::vector<std::u16string>& names, size_t maxLength) {
  Distinct(names, maxLength);
}

}  // namespace kl
