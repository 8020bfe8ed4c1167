/*
 * Converts between disc addresses, frame counts and minute:second:frame fields, sorts raw sectors
 * by their leading bytes, and rounds ratios to whole numbers. An LBA becomes a time by way of a
 * frame count: LbaToFrames wraps it into range, SplitFrames cuts it into fields, and ToBcd packs
 * those last. The percentage and megabyte helpers share RoundHalfEven. Nothing here keeps state
 * between calls.
 */
#include "formats/calculations.h"

#include <cstdio>

namespace kl {

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// 5000 frames give 01:06:50. The count is not wrapped here, so it must not be negative and its
// minutes must fit a byte.
Msf SplitFrames(int32_t frames) {
  return Msf{static_cast<uint8_t>(frames / kSectorsPerMinute),
             static_cast<uint8_t>((frames % kSectorsPerMinute) / kSectorsPerSecond),
             static_cast<uint8_t>(frames % kSectorsPerSecond)};
}

Msf ToBcd(Msf msf) {
  return Msf{ByteToBcd(msf.m), ByteToBcd(msf.s), ByteToBcd(msf.f)};
}

// Disc frames of an LBA: the program area starts 150 frames in; the frame counter runs over 100
// minutes and wraps, so addresses before -150 come out at its end, as the lead-in's are written.
// Any 32-bit address a drive reports gives a time inside the range.
int32_t LbaToFrames(int32_t lba) {
  constexpr int64_t kFrameRange = 100 * int64_t{kSectorsPerMinute};
  // Widened before the addition, as an address near the 32-bit maximum would overflow. LBA -151
  // gives -1 here, then 449999 once the range is added: 99:59:74.
  const int64_t frames = (static_cast<int64_t>(lba) + kMsfOffset) % kFrameRange;
  return static_cast<int32_t>(frames < 0 ? frames + kFrameRange : frames);
}

}  // namespace

uint8_t GetCtlAdrFromMode(TrackMode mode) {
  return mode == TrackMode::kAudio ? 0x01 : 0x41;
}

SectorMode DetectSectorMode(const uint8_t* sector) {
  for (int i = 0; i < 12; ++i) {
    if (sector[i] != kSync[i]) return SectorMode::kAudio;
  }
  switch (sector[15]) {
    case 1:
      return SectorMode::kMode1;
    case 2:
      // Byte 18 is the submode of the subheader; its bit 5 marks a Form 2 sector.
      return (sector[18] & 0x20) ? SectorMode::kM2F2 : SectorMode::kM2F1;
    default:
      return SectorMode::kUnknown;
  }
}

FileSectorSize GetFileSectorSizefromMode(const TTrackImageData& track) {
  // Only a cue sheet's own word can be one of the old names.
  const std::string_view name = TrackModeName(track);
  const bool legacy = name == "M1" || name == "M2";
  switch (track.Mode) {
    case TrackMode::kAudio:
      return {kRawSectorSize, legacy};
    case TrackMode::kMode1:
      return {kMode1UserSize, legacy};
    case TrackMode::kMode2:
      return {kMode2SectorSize, legacy};
    case TrackMode::kOther:
      break;
  }
  return {kRawSectorSize, legacy};
}

uint8_t ByteToBcd(uint8_t value) {
  return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

uint8_t BcdToByte(uint8_t bcd) {
  return static_cast<uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F));
}

Msf FramesToMsf(int32_t frames) {
  return SplitFrames(frames);
}

Msf FramesToBcdMsf(int32_t frames) {
  return ToBcd(SplitFrames(frames));
}

Msf LbaToMsf(int32_t lba) {
  return SplitFrames(LbaToFrames(lba));
}

Msf LbaToBcdMsf(int32_t lba) {
  return ToBcd(SplitFrames(LbaToFrames(lba)));
}

int32_t MsfToLba(uint8_t m, uint8_t s, uint8_t f) {
  const int32_t frames = (static_cast<int32_t>(m) * 60 + s) * kSectorsPerSecond + f;
  // Minutes from 90 up count as lead-in addresses: 99:59:74 is 449999 frames and gives -151.
  // LbaToMsf is therefore undone exactly only for LBAs -45150 to 404849.
  return m < 90 ? frames - kMsfOffset : frames - 450150;
}

uint32_t SwapEndian32(uint32_t value) {
  return ((value & 0x000000FFu) << 24) | ((value & 0x0000FF00u) << 8) |
         ((value & 0x00FF0000u) >> 8) | ((value & 0xFF000000u) >> 24);
}

int64_t RoundHalfEven(int64_t count, int64_t divisor) {
  const bool negative = (count < 0) != (divisor < 0);
  // Negated as unsigned, so that even the lowest 64-bit value has a magnitude.
  const uint64_t n = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  const uint64_t d =
      divisor < 0 ? 0 - static_cast<uint64_t>(divisor) : static_cast<uint64_t>(divisor);
  uint64_t q = n / d;
  // A tie goes to the even quotient: 5 / 2 keeps q = 2, while 7 / 2 raises q = 3 to 4.
  const uint64_t r = n % d;
  // Compare 2r with d without overflow: r > d - r.
  if (r > d - r || (r == d - r && (q & 1))) ++q;
  return negative ? -static_cast<int64_t>(q) : static_cast<int64_t>(q);
}

int ProgressPercent(int64_t done, int64_t expected) {
  if (expected <= 0) return 0;
  return static_cast<int>(RoundHalfEven(done * 100, expected));
}

int64_t SectorsToMegabytes(int64_t sectors) {
  return RoundHalfEven(sectors * kRawSectorSize, 1000000);
}

int64_t BytesToMegabytes(int64_t bytes) {
  return RoundHalfEven(bytes, 1000000);
}

std::string MsfText(Msf msf) {
  // Three byte fields need at most 12 characters, terminator included.
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(msf.m),
                static_cast<unsigned>(msf.s), static_cast<unsigned>(msf.f));
  return text;
}

}  // namespace kl
