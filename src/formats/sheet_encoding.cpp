/*
 * Brings a sheet's bytes to UTF-8 by trying encodings from the most to the least certain: a byte
 * order mark decides first, then UTF-8 validity, and Windows-1252 takes whatever remains. Both
 * converters build their output through one code point encoder. No input is refused; UTF-16 that
 * cannot be decoded turns into replacement characters.
 */
#include "formats/sheet_encoding.h"

#include <array>
#include <cstdint>

namespace kl {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr char32_t kReplacement = 0xFFFD;

// Picks the shortest form by range and does not check for surrogates or values past U+10FFFF, so
// callers must pass neither. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  const auto byte = [&out](uint32_t value) { out += static_cast<char>(value); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  const auto unit = [&](size_t i) -> char16_t {
    const auto a = static_cast<uint8_t>(bytes[i]);
    const auto b = static_cast<uint8_t>(bytes[i + 1]);
    return static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  std::string out;
  out.reserve(bytes.size());
  // An odd last byte is half a unit: nothing a sheet's text can hold.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    // The low half occupies bytes i + 2 and i + 3, so both must exist before it is read.
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        // The extra step of 2 skips the low half, which would otherwise be decoded again as a lone
        // surrogate.
        AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{low} - 0xDC00));
        i += 2;
        continue;
      }
    }
    // An unpaired half becomes U+FFFD, and the unit after it is still decoded on its own.
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? kReplacement : char32_t{u});
  }
  return out;
}

// Windows-1252 bytes 0x80 to 0x9F; the five it leaves unassigned keep their Latin-1 values.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string FromWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    // Outside 0x80 to 0x9F a byte is its own code point: 0xE9 is U+00E9, while 0x80 looks up entry
    // 0, U+20AC.
    AppendUtf8(out, b >= 0x80 && b < 0xA0 ? char32_t{kCp1252High[b - 0x80]} : char32_t{b});
  }
  return out;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<uint8_t>(bytes[i]);
    int more = 0;
    char32_t c = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      c = lead & 0x07;
    } else {
      return false;
    }
    // The sequence's last byte is at i + more; a text that breaks off inside a character is not
    // valid.
    if (i + more >= bytes.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    const char32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below 0x800, ED A0 80 to
    // the surrogate D800, and F4 90 80 80 to 0x110000.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

std::string SheetTextAsUtf8(std::string_view bytes) {
  if (bytes.starts_with(kUtf16LeMark)) return FromUtf16(bytes.substr(2), false);
  if (bytes.starts_with(kUtf16BeMark)) return FromUtf16(bytes.substr(2), true);
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  // This test must come before Windows-1252, which accepts any bytes and would turn the UTF-8 pair
  // C3 A9 into two characters instead of one.
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return FromWindows1252(bytes);
}

}  // namespace kl
