// Sector geometry and what the modes mean for it, and the small conversions between sector
// counts, disc addresses and minute:second:frame values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/modes.h"
#include "formats/track_types.h"

namespace kl {

inline constexpr int kSectorsPerSecond = 75;
inline constexpr int kSectorsPerMinute = 4500;
inline constexpr int kMsfOffset = 150;  // LBA 0 is 00:02:00

inline constexpr int kRawSectorSize = 2352;
inline constexpr int kMode1UserSize = 2048;
inline constexpr int kMode2SectorSize = 2336;
inline constexpr int kRawWithQSize = 2368;
inline constexpr int kRawWithSubSize = 2448;

struct Msf {
  uint8_t m = 0;
  uint8_t s = 0;
  uint8_t f = 0;
  friend bool operator==(const Msf&, const Msf&) = default;
};

inline constexpr std::string_view kLegacyModeWarning =
    "Warning!  Legacy code detected in GetFileSectorSizefromMode";

// 01h for audio, 41h for every other mode.
uint8_t GetCtlAdrFromMode(TrackMode mode);
// Looks at bytes 0-18 of a raw sector only: kAudio, kMode1, kM2F1, kM2F2 or kUnknown.
SectorMode DetectSectorMode(const uint8_t* sector);
// What GetFileSectorSizefromMode finds.
struct [[nodiscard]] FileSectorSize {
  int bytes = kRawSectorSize;
  // The track's mode is a cue sheet's "M1" or "M2" (the old names): the caller shows
  // kLegacyModeWarning, a plain box, before it goes on with `bytes`.
  bool legacyWarning = false;
};
// Bytes per sector of a cooked image of the track's mode.
FileSectorSize GetFileSectorSizefromMode(const TTrackImageData& track);

uint8_t ByteToBcd(uint8_t value);
uint8_t BcdToByte(uint8_t bcd);
Msf FramesToMsf(int32_t frames);
Msf FramesToBcdMsf(int32_t frames);
Msf LbaToMsf(int32_t lba);
Msf LbaToBcdMsf(int32_t lba);
int32_t MsfToLba(uint8_t m, uint8_t s, uint8_t f);
inline int32_t MsfToLba(Msf msf) {
  return MsfToLba(msf.m, msf.s, msf.f);
}
uint32_t SwapEndian32(uint32_t value);

// count ÷ divisor rounded to the nearest whole number, halves to even. divisor > 0.
int64_t RoundHalfEven(int64_t count, int64_t divisor);
// done ÷ expected × 100, rounded halves to even; 0 when nothing is expected.
int ProgressPercent(int64_t done, int64_t expected);
// Decimal megabytes of disc space: sectors × 2352 ÷ 1,000,000, halves to even.
int64_t SectorsToMegabytes(int64_t sectors);
// Decimal megabytes of a byte count, halves to even.
int64_t BytesToMegabytes(int64_t bytes);

// "mm:ss:ff" of a frame count, two digits each.
std::string MsfText(Msf msf);

}  // namespace kl
