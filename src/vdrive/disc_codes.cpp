/*
 * Packs catalogue numbers and ISRCs into Q frames, reads them back, and finds them in the text of
 * a cue sheet. QKindAt says which blocks carry a code; McnQ and IsrcQ build those frames, and
 * McnOfQ and IsrcOfQ undo them. The packers do not check their input, so a code must have passed
 * ValidMcn or ValidIsrc first.
 */
#include "vdrive/disc_codes.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "formats/calculations.h"
#include "formats/sheet_encoding.h"
#include "formats/text.h"

namespace kl::vdrive {

namespace {

constexpr int kCodeCycle = 100;
constexpr int kMcnPlace = 10;
constexpr int kIsrcPlace = 60;

bool Digit(char c) {
  return c >= '0' && c <= '9';
}
bool CodeCharacter(char c) {
  return Digit(c) || (c >= 'A' && c <= 'Z');
}

// ISRC characters travel in six bits: digits as 0-9, letters from 17 on.
uint8_t SixBits(char c) {
  return Digit(c) ? static_cast<uint8_t>(c - '0') : static_cast<uint8_t>(c - 'A' + 17);
}
// The values 10 to 16 and 43 to 63 stand for no character and make the whole code unreadable.
std::optional<char> FromSixBits(uint8_t bits) {
  if (bits <= 9) return static_cast<char>('0' + bits);
  if (bits >= 17 && bits <= 42) return static_cast<char>('A' + bits - 17);
  return std::nullopt;
}

uint8_t AbsoluteFrame(int32_t lba) {
  return LbaToBcdMsf(lba).f;
}

// Two digits to a byte, the first in the high nibble; an odd count leaves the last low nibble 0.
void PackDigits(std::string_view digits, uint8_t* out) {
  for (size_t i = 0; i < digits.size(); ++i) {
    const auto value = static_cast<uint8_t>(digits[i] - '0');
    out[i / 2] = static_cast<uint8_t>(i % 2 == 0 ? value << 4 : out[i / 2] | value);
  }
}
// Count is in digits, not bytes, and a nibble above 9 rejects the whole run.
std::optional<std::string> UnpackDigits(const uint8_t* in, size_t count) {
  std::string digits;
  for (size_t i = 0; i < count; ++i) {
    const int value = i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 0x0F;
    if (value > 9) return std::nullopt;
    digits += static_cast<char>('0' + value);
  }
  return digits;
}

}  // namespace

bool ValidMcn(std::string_view mcn) {
  if (mcn.size() != 13) return false;
  for (const char c : mcn) {
    if (!Digit(c)) return false;
  }
  return true;
}

// Lower-case letters fail here, so text from a user has to be put in capitals first.
bool ValidIsrc(std::string_view isrc) {
  if (isrc.size() != 12) return false;
  for (size_t i = 0; i < isrc.size(); ++i) {
    if (i < 5 ? !CodeCharacter(isrc[i]) : !Digit(isrc[i])) return false;
  }
  return true;
}

// Block 60 is at place (60 + 150) % 100 = 10 and carries the catalogue number; block 10 is at
// place 60 and carries the ISRC. If block 60 starts an index it keeps position data, and block 61
// takes the code because its predecessor started one.
QKind QKindAt(int32_t lba, bool startsIndex, bool previousStartsIndex) {
  const int place = (lba + kMsfOffset) % kCodeCycle;
  for (const auto& [kind, at] : {std::pair{QKind::kMcn, kMcnPlace}, {QKind::kIsrc, kIsrcPlace}}) {
    if ((place == at && !startsIndex) || (place == at + 1 && previousStartsIndex)) return kind;
  }
  return QKind::kPosition;
}

void McnQ(uint8_t control, std::string_view mcn, int32_t lba, uint8_t* q) {
  // The 13 digits reach only the high nibble of byte 7, so the rest of it and byte 8 must be 0
  // already.
  std::fill(q, q + 10, 0);
  q[0] = static_cast<uint8_t>(control << 4 | 2);
  PackDigits(mcn, q + 1);
  q[9] = AbsoluteFrame(lba);
}

void IsrcQ(uint8_t control, std::string_view isrc, int32_t lba, uint8_t* q) {
  std::fill(q, q + 10, 0);
  q[0] = static_cast<uint8_t>(control << 4 | 3);
  // Five characters of six bits from the top of bytes 1-4, two bits spare; then seven digits.
  uint32_t bits = 0;
  for (int i = 0; i < 5; ++i) bits = bits << 6 | SixBits(isrc[i]);
  // Five characters make 30 bits; the shift moves them to the top of the 32-bit word, which is
  // then stored high byte first.
  bits <<= 2;
  for (int i = 0; i < 4; ++i) q[1 + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
  PackDigits(isrc.substr(5), q + 5);
  q[9] = AbsoluteFrame(lba);
}

std::optional<std::string> McnOfQ(const uint8_t* q) {
  if ((q[0] & 0x0F) != 2) return std::nullopt;
  std::optional<std::string> digits = UnpackDigits(q + 1, 13);
  if (!digits || !ValidMcn(*digits)) return std::nullopt;
  return digits;
}

std::optional<std::string> IsrcOfQ(const uint8_t* q) {
  if ((q[0] & 0x0F) != 3) return std::nullopt;
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits = bits << 8 | q[1 + i];
  std::string isrc;
  for (int i = 0; i < 5; ++i) {
    // The shifts run 26, 20, 14, 8, 2, which leaves out the two spare bits at the bottom.
    const std::optional<char> c = FromSixBits(static_cast<uint8_t>(bits >> (26 - 6 * i) & 0x3F));
    if (!c) return std::nullopt;
    isrc += *c;
  }
  const std::optional<std::string> digits = UnpackDigits(q + 5, 7);
  if (!digits) return std::nullopt;
  isrc += *digits;
  return isrc;
}

DiscCodes CodesOfCueSheet(std::string_view bytes) {
  DiscCodes codes;
  int track = 0;
  // In whatever encoding the sheet was saved, as the cue import reads it.
  const std::string text = SheetTextAsUtf8(bytes);
  for (const std::string_view line : SplitWords(text, "\r\n")) {
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.size() < 2) continue;
    const std::string keyword = AsciiLower(words[0]);
    if (keyword == "track") {
      // Tracks are counted by their lines and the number written there is ignored, so an ISRC
      // after the second TRACK line belongs to track 2 even if that line says 05.
      ++track;
    } else if (keyword == "catalog" && words.size() == 2 && ValidMcn(words[1])) {
      // If several valid CATALOG lines occur, the last one wins, as does the last valid ISRC of a
      // track.
      codes.mcn = std::string(words[1]);
    } else if (keyword == "isrc" && words.size() == 2 && track > 0) {
      const std::string isrc = AsciiUpper(words[1]);
      if (ValidIsrc(isrc)) codes.isrc[track] = isrc;
    }
  }
  return codes;
}

}  // namespace kl::vdrive
