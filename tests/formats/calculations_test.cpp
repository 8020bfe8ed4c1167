/*
 * Checks, with fixed numbers, the disc arithmetic: addresses to and from minute:second:frame, BCD,
 * sector type detection, file sector sizes and rounding. A second has 75 frames and a minute 4500.
 * The address conversions carry a 150-frame offset, which the plain frame-count conversions do
 * not. The tests share no state, so each can be run alone.
 */
#include "formats/calculations.h"

#include <gtest/gtest.h>

#include <array>

namespace kl {
namespace {

TEST(Calculations, MsfAndLbaConversions) {
  EXPECT_EQ(MsfToLba(0, 2, 0), 0);
  EXPECT_EQ(MsfToLba(0, 0, 0), -150);
  // From minute 90 on, an MSF stands for a negative address: 90 * 4500 - 150 = 404850, less the
  // 450000 frames of 100 minutes, gives -45150.
  EXPECT_EQ(MsfToLba(90, 0, 0), -45150);
  EXPECT_EQ(MsfToLba(97, 26, 66), -11634);  // lead-in start of an 80-minute CD-R
  // -151 + 150 is -1, which wraps to frame 449999, the last one before 100 minutes.
  EXPECT_EQ(LbaToMsf(-151), (Msf{99, 59, 74}));
  EXPECT_EQ(LbaToMsf(-150), (Msf{0, 0, 0}));
  EXPECT_EQ(LbaToMsf(-11634), (Msf{97, 26, 66}));
  EXPECT_EQ(LbaToBcdMsf(0), (Msf{0x00, 0x02, 0x00}));
  EXPECT_EQ(LbaToBcdMsf(359849), (Msf{0x79, 0x59, 0x74}));
  // An address a drive made up wraps inside the 100-minute range instead of overflowing.
  EXPECT_EQ(LbaToMsf(INT32_MAX), (Msf{18, 37, 22}));
  EXPECT_EQ(LbaToMsf(INT32_MIN), (Msf{81, 26, 52}));
  EXPECT_EQ(FramesToMsf(4500), (Msf{1, 0, 0}));
  EXPECT_EQ(FramesToMsf(0), (Msf{0, 0, 0}));
  EXPECT_EQ(FramesToBcdMsf(4500 * 12 + 75 * 34 + 56), (Msf{0x12, 0x34, 0x56}));
  EXPECT_EQ(MsfText(FramesToMsf(4574)), "01:00:74");
}

// The list includes both ends of the reversible range: -45150 is 90:00:00 and 404849 is 89:59:74,
// together 450000 distinct addresses. Anything outside wraps and would not come back as itself.
TEST(Calculations, LbaRoundTripsThroughMsf) {
  for (int32_t lba : {-45150, -11634, -151, -150, -1, 0, 1, 74, 75, 4499, 359849, 404849}) {
    EXPECT_EQ(MsfToLba(LbaToMsf(lba)), lba) << lba;
  }
}

TEST(Calculations, BcdAndEndian) {
  EXPECT_EQ(ByteToBcd(59), 0x59);
  EXPECT_EQ(ByteToBcd(0), 0x00);
  EXPECT_EQ(ByteToBcd(99), 0x99);
  for (int v = 0; v < 100; ++v) EXPECT_EQ(BcdToByte(ByteToBcd(static_cast<uint8_t>(v))), v);
  EXPECT_EQ(SwapEndian32(0x12345678u), 0x78563412u);
}

TEST(Calculations, CtlAdrFromMode) {
  EXPECT_EQ(GetCtlAdrFromMode(TrackMode::kAudio), 0x01);
  EXPECT_EQ(GetCtlAdrFromMode(TrackMode::kMode1), 0x41);
  EXPECT_EQ(GetCtlAdrFromMode(TrackMode::kOther), 0x41);
}

// The steps build on one buffer, so their order matters: sync pattern first, then the mode in byte
// 15, then the form bit 0x20 in byte 18. Without the sync the later bytes do not count.
TEST(Calculations, DetectSectorMode) {
  std::array<uint8_t, 2448> s{};
  EXPECT_EQ(DetectSectorMode(s.data()), SectorMode::kAudio);
  s[0] = 0;
  for (int i = 1; i <= 10; ++i) s[i] = 0xFF;
  s[11] = 0;
  EXPECT_EQ(DetectSectorMode(s.data()), SectorMode::kUnknown);
  s[15] = 1;
  EXPECT_EQ(DetectSectorMode(s.data()), SectorMode::kMode1);
  s[15] = 2;
  EXPECT_EQ(DetectSectorMode(s.data()), SectorMode::kM2F1);
  s[18] = 0x20;
  EXPECT_EQ(DetectSectorMode(s.data()), SectorMode::kM2F2);
  s[5] = 0xFE;  // a damaged sync makes it audio
  EXPECT_EQ(DetectSectorMode(s.data()), SectorMode::kAudio);
}

TEST(Calculations, FileSectorSizeFromMode) {
  struct Case {
    TrackMode mode;
    const char* word;  // a cue sheet's own word, with kOther
    int size;
    bool warns;
  };
  // "M2F1" starts with "M2" yet must not warn, so matching the word by prefix would fail here.
  const Case cases[] = {
      {TrackMode::kAudio, "", 2352, false},    {TrackMode::kMode1, "", 2048, false},
      {TrackMode::kMode2, "", 2336, false},    {TrackMode::kOther, "M1", 2352, true},
      {TrackMode::kOther, "M2", 2352, true},   {TrackMode::kOther, "Cdg", 2352, false},
      {TrackMode::kOther, "M2F1", 2352, false}};
  for (const Case& c : cases) {
    TTrackImageData track;
    track.Mode = c.mode;
    track.ModeWord = c.word;
    SCOPED_TRACE(std::string(TrackModeName(track)));
    const FileSectorSize size = GetFileSectorSizefromMode(track);
    EXPECT_EQ(size.bytes, c.size);
    EXPECT_EQ(size.legacyWarning, c.warns);
  }
}

// Exact halves go to the even neighbour, so 1.5 and 2.5 both give 2; adding a half and truncating
// would turn 2.5 into 3.
TEST(Calculations, RoundingIsHalfToEven) {
  EXPECT_EQ(RoundHalfEven(5, 10), 0);
  EXPECT_EQ(RoundHalfEven(15, 10), 2);
  EXPECT_EQ(RoundHalfEven(25, 10), 2);
  EXPECT_EQ(RoundHalfEven(26, 10), 3);
  EXPECT_EQ(RoundHalfEven(-15, 10), -2);
  EXPECT_EQ(SectorsToMegabytes(1), 0);
  EXPECT_EQ(SectorsToMegabytes(426), 1);  // 1,001,952 bytes
  EXPECT_EQ(SectorsToMegabytes(333000), 783);
  EXPECT_EQ(BytesToMegabytes(2500000), 2);
  EXPECT_EQ(BytesToMegabytes(3500000), 4);
  EXPECT_EQ(ProgressPercent(1, 200), 0);  // 0.5 rounds to even
  EXPECT_EQ(ProgressPercent(3, 200), 2);  // 1.5 rounds to even
  EXPECT_EQ(ProgressPercent(333000, 333000), 100);
  // A total of zero must give 0 percent and not divide.
  EXPECT_EQ(ProgressPercent(5, 0), 0);
}

}  // namespace
}  // namespace kl
