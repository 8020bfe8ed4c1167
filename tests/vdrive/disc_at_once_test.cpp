// Raw disc-at-once: 2368-byte blocks from the lead-in start, the TOC taken from the lead-in Q,
// data descrambled on reading, the Q CRC made by the drive.
#include <cstring>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "vdrive/sector_build.h"
#include "vdrive_support.h"

namespace kl::test {
namespace {

constexpr int32_t kLeadIn = -11634;
// Track 1: Mode 1 data at 0-299 after the first pregap; track 2: audio, pregap 300-449, data
// 450-749; lead-out from 750.
constexpr int32_t kTrack2Pregap = 300;
constexpr int32_t kTrack2 = 450;
constexpr int32_t kLeadOut = 750;
constexpr int32_t kBadEdcBlock = 5;

void PutBcdTime(uint8_t* p, Msf msf) {
  p[0] = msf.m;
  p[1] = msf.s;
  p[2] = msf.f;
}

// The lead-in table of the host: tracks 1 and 2, A0, A1, A2.
std::vector<std::vector<uint8_t>> LeadInToc() {
  auto entry = [](uint8_t control, uint8_t point, Msf pmsf) {
    std::vector<uint8_t> e(16, 0);
    e[0] = control;
    e[2] = point;
    e[7] = pmsf.m;
    e[8] = pmsf.s;
    e[9] = pmsf.f;
    return e;
  };
  return {entry(0x41, 0x01, LbaToBcdMsf(0)), entry(0x01, 0x02, LbaToBcdMsf(kTrack2)),
          entry(0x01, 0xA0, {0x01, 0x00, 0x00}), entry(0x01, 0xA1, {0x02, 0x00, 0x00}),
          entry(0x01, 0xA2, LbaToBcdMsf(kLeadOut))};
}

std::vector<uint8_t> DataSector(int32_t lba) {
  std::vector<uint8_t> user(2048);
  for (int i = 0; i < 2048; ++i) user[i] = static_cast<uint8_t>(lba * 3 + i);
  std::vector<uint8_t> sector(2352);
  EncodeMode1Sector(user.data(), lba, sector.data());
  if (lba == kBadEdcBlock) sector[2064] ^= 0xFF;
  return sector;
}

void AudioSector(int32_t lba, uint8_t* main) {
  for (int i = 0; i < 2352; ++i) main[i] = static_cast<uint8_t>(lba + i * 5);
}

// One 2368-byte block as the disc-at-once writer builds it.
void HostBlock(int32_t lba, uint8_t* block) {
  std::memset(block, 0, 2368);
  uint8_t* main = block;
  uint8_t* pq = block + 2352;
  if (lba < -150) {
    static const std::vector<std::vector<uint8_t>> toc = LeadInToc();
    const int32_t s = lba - kLeadIn;
    std::memcpy(pq, toc[(s / 3) % toc.size()].data(), 16);
    PutBcdTime(pq + 3, FramesToBcdMsf(s));
    return;
  }
  uint8_t control = 0x01, track = 0x01, index = 0x01;
  int32_t relative = 0;
  bool p = false;
  if (lba < 0) {
    control = 0x41;
    index = 0;
    relative = -1 - lba;
    p = true;
    // A pregap sector of a data track: sync and header, no EDC.
    const std::vector<uint8_t> sector = DataSector(lba);
    std::memcpy(main, sector.data(), 16);
  } else if (lba < kTrack2Pregap) {
    control = 0x41;
    relative = lba;
    const std::vector<uint8_t> sector = DataSector(lba);
    std::memcpy(main, sector.data(), 2352);
  } else if (lba < kLeadOut) {
    track = 0x02;
    index = lba < kTrack2 ? 0 : 1;
    relative = lba < kTrack2 ? kTrack2 - 1 - lba : lba - kTrack2;
    p = lba < kTrack2;
    if (lba >= kTrack2) AudioSector(lba, main);
  } else {
    track = 0xAA;
    relative = lba - kLeadOut;
    p = relative >= 150 && (relative - 150) / 19 % 2 == 0;
  }
  if (control & 0x40) ScrambleSector(main);
  pq[0] = control;
  pq[1] = track;
  pq[2] = index;
  PutBcdTime(pq + 3, FramesToBcdMsf(relative));
  PutBcdTime(pq + 7, LbaToBcdMsf(lba));
  pq[15] = p ? 0x80 : 0x00;
}

class DiscAtOnceTest : public DriveFixture {
 protected:
  Answer Burn(int32_t until, bool test = false) {
    if (Answer selected = Select({3, 4, 1, test}); !selected.Good()) return selected;
    const Answer info = In(kDiscInfo, 100);
    const int32_t leadIn = MsfToLba(info.data[17], info.data[18], info.data[19]);
    EXPECT_EQ(leadIn, kLeadIn);
    return WriteBlocks(leadIn, until - leadIn, 2368, HostBlock);
  }
};

TEST_F(DiscAtOnceTest, TheDiscReadsBackAsTheLeadInDescribesIt) {
  ASSERT_TRUE(Burn(kLeadOut + 6750).Good());
  ASSERT_TRUE(None(kSyncCache).Good());

  EXPECT_EQ(In(ReadToc(0), 1024).data,
            (std::vector<uint8_t>{0x00, 0x1A, 0x01, 0x02, 0x00, 0x14, 0x01, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x10, 0x02, 0x00, 0x00, 0x00, 0x01, 0xC2,
                                  0x00, 0x10, 0xAA, 0x00, 0x00, 0x00, 0x02, 0xEE}));
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x0E);

  // Data comes back descrambled, audio as sent, each with the Q it was written with and a
  // correct CRC although the host sent none.
  const Answer data = In(ReadCd(0, 27, 0xF8, 1), 27 * 2448);
  ASSERT_TRUE(data.Good());
  for (int32_t lba = 0; lba < 27; ++lba) {
    const uint8_t* block = data.data.data() + lba * 2448;
    ASSERT_EQ(std::vector<uint8_t>(block, block + 2352), DataSector(lba)) << lba;
    vdrive::QFrame q;
    vdrive::ExtractQ(block + 2352, q);
    ASSERT_EQ(LoadBe16(&q[10]), SubQCrc16(q)) << lba;
    ASSERT_EQ(q[0], 0x41);
    ASSERT_EQ(static_cast<int32_t>(LoadBe24(&q[7])),
              0x000200 + (lba / 75 << 8) + ByteToBcd(lba % 75));
  }
  const Answer audio = In(ReadCd(kTrack2, 1, 0x10), 2352);
  std::vector<uint8_t> expected(2352);
  AudioSector(kTrack2, expected.data());
  EXPECT_EQ(audio.data, expected);
  const Answer pregap = In(ReadCd(kTrack2Pregap, 1, 0x00, 2), 16);
  EXPECT_EQ(std::vector<uint8_t>(pregap.data.begin(), pregap.data.begin() + 3),
            (std::vector<uint8_t>{0x01, 0x02, 0x00}));

  // A sector sent with a wrong EDC stays wrong: raw reads get it, cooked reads fail.
  EXPECT_TRUE(In(ReadCd(kBadEdcBlock, 1, 0xF8), 2352).Good());
  const Answer cooked = In(ReadCd(0, 10, 0x10), 10 * 2048);
  EXPECT_EQ(cooked.sense, kSenseLecUncorrectable);
  EXPECT_EQ(cooked.information, kBadEdcBlock);
  EXPECT_EQ(cooked.transferred, 5u * 2048);
  // Asking for audio on a data track, and the other way round.
  EXPECT_EQ(In(ReadCd(0, 1, 0x10, 0, 1), 2352).sense, kSenseIllegalModeForTrack);
  EXPECT_EQ(In(ReadCd(kTrack2, 1, 0x10, 0, 2), 2352).sense, kSenseIllegalModeForTrack);
  EXPECT_EQ(In(ReadCd(kLeadOut, 1, 0x10), 2352).sense, kSenseLbaOutOfRange);
}

TEST_F(DiscAtOnceTest, StoppingBeforeTheLeadOutSpoilsTheDisc) {
  ASSERT_TRUE(Burn(100).Good());
  EXPECT_EQ(None(kSyncCache).sense, kSenseCommandSequence);
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x0A);
  ASSERT_TRUE(Select({3, 4, 1}).Good());
  EXPECT_EQ(Out(Write10(kLeadIn, 1), std::vector<uint8_t>(2368)).sense, kSenseInvalidWriteAddress);
}

// The drive reads back the first block of each data track to learn its form; a store that
// cannot give it back leaves the drive nothing to describe the track by.
TEST_F(DiscAtOnceTest, AStartOfTrackTheStoreCannotGiveBackFailsTheFinishWithAWriteError) {
  ASSERT_TRUE(Burn(kLeadOut + 6750).Good());
  vdrive::DriveFaults faults;
  faults.storeReadErrors.push_back(0);
  Drive().SetFaults(faults);
  const Answer finish = None(kSyncCache);
  EXPECT_EQ(finish.sense, kSenseWriteError);
  EXPECT_TRUE(finish.informationValid);
  EXPECT_EQ(finish.information, 0);
  Drive().SetFaults({});
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);  // the disc is still blank
}

TEST_F(DiscAtOnceTest, TestWriteRecordsNothing) {
  ASSERT_TRUE(Burn(kLeadOut + 10, true).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);
}

TEST_F(DiscAtOnceTest, WritesStartInTheLeadInAndStayInSequence) {
  ASSERT_TRUE(Select({3, 4, 1}).Good());
  std::vector<uint8_t> block(2368);
  EXPECT_EQ(Out(Write10(-150, 1), block).sense, kSenseInvalidWriteAddress);
  EXPECT_EQ(Out(Write10(kLeadIn - 1, 1), block).sense, kSenseInvalidWriteAddress);
  ASSERT_TRUE(Out(Write10(kLeadIn, 1), block).Good());
  EXPECT_EQ(Out(Write10(kLeadIn + 2, 1), block).sense, kSenseInvalidWriteAddress);
  // Ejecting drops the recording; the disc is still blank.
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 2, 0}).Good());
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 3, 0}).Good());
  EXPECT_EQ(None(kTestUnitReady).sense, kSenseBecomingReady);
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);
}

}  // namespace
}  // namespace kl::test
