// Raw disc-at-once: 2368-byte blocks from the lead-in start, the TOC taken from the lead-in Q,
// data descrambled on reading, the Q CRC made by the drive — and what the drive makes of a
// stream a faulty writer sends.
#include <functional>
#include <optional>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "raw_dao_stream.h"
#include "vdrive/disc_image.h"
#include "vdrive/sector_build.h"
#include "vdrive/sense.h"
#include "vdrive_support.h"

namespace kl::test {
namespace {

using vdrive::kSenseFixationLeadIn;
using vdrive::kSenseFixationLeadOut;
using vdrive::kSenseNoSeekComplete;

constexpr int32_t kLeadIn = RawDaoStream::kLeadIn;
// Track 1: Mode 1 data at 0-299 after the first pregap; track 2: audio, pregap 300-449, data
// 450-749; lead-out from 750.
constexpr int32_t kTrack2Pregap = 300;
constexpr int32_t kTrack2 = 450;
constexpr int32_t kLeadOut = 750;
constexpr int32_t kBadEdcBlock = 5;

RawDaoStream DataAndAudio() {
  return RawDaoStream({{true, 150, 300}, {false, 150, 300}});
}

std::vector<uint8_t> QOf(const uint8_t* sub) {
  vdrive::QFrame q;
  SubQFromPw(sub, q);
  return std::vector<uint8_t>(q, q + 12);
}

class DiscAtOnceTest : public DriveFixture {
 protected:
  // Sends the stream from the lead-in start the disc information gives, up to `until` (its
  // end by default), in blocks of type 1 (2368 bytes) or 3 (2448).
  Answer Burn(const RawDaoStream& stream, bool test = false, uint8_t blockType = 1,
              int32_t until = 0) {
    if (Answer selected = Select({3, 4, blockType, test}); !selected.Good()) return selected;
    const Answer info = In(kDiscInfo, 100);
    const int32_t leadIn = MsfToLba(info.data.at(17), info.data.at(18), info.data.at(19));
    EXPECT_EQ(leadIn, kLeadIn);
    const size_t size = blockType == 3 ? kRawWithSubSize : kRawWithQSize;
    return WriteBlocks(leadIn, (until != 0 ? until : stream.End()) - leadIn, size,
                       [&stream, blockType](int32_t lba, uint8_t* block) {
                         blockType == 3 ? stream.PwBlock(lba, block) : stream.Block(lba, block);
                       });
  }

  // Puts a blank disc in the drive.
  void Reblank() {
    Close();
    std::string error;
    ASSERT_FALSE(vdrive::BlankDisc(Folder(), 80, error)) << error;
    Open();
    None(kTestUnitReady);
  }
};

TEST_F(DiscAtOnceTest, TheDiscReadsBackAsTheLeadInDescribesIt) {
  RawDaoStream stream = DataAndAudio();
  stream.withoutCrc = [](int32_t) { return true; };  // the drive makes the CRC
  stream.change = [](int32_t lba, uint8_t* main, uint8_t*) {
    if (lba == kBadEdcBlock) main[2064] ^= 0xFF;
  };
  ASSERT_TRUE(Burn(stream).Good());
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
    std::vector<uint8_t> expected = stream.Main(lba);
    if (lba == kBadEdcBlock) expected[2064] ^= 0xFF;
    ASSERT_EQ(std::vector<uint8_t>(block, block + 2352), expected) << lba;
    const std::vector<uint8_t> q = QOf(block + 2352);
    ASSERT_EQ(LoadBe16(&q[10]), SubQCrc16(q.data())) << lba;
    ASSERT_EQ(q[0], 0x41);
    ASSERT_EQ(static_cast<int32_t>(LoadBe24(&q[7])),
              0x000200 + (lba / 75 << 8) + ByteToBcd(lba % 75));
  }
  EXPECT_EQ(In(ReadCd(kTrack2, 1, 0x10), 2352).data, stream.Main(kTrack2));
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

TEST_F(DiscAtOnceTest, BlocksWithRawPwGiveTheSameDiscUnlessTheDriveLacksThem) {
  const RawDaoStream stream = DataAndAudio();
  ASSERT_TRUE(Burn(stream).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  const std::vector<uint8_t> toc = In(ReadToc(2), 1024).data;
  const std::vector<uint8_t> blocks = In(ReadCd(0, kLeadOut, 0xF8, 1), kLeadOut * 2448).data;
  ASSERT_EQ(blocks.size(), kLeadOut * 2448u);
  Reblank();
  ASSERT_TRUE(Burn(stream, false, 3).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  EXPECT_EQ(In(ReadToc(2), 1024).data, toc);
  EXPECT_EQ(In(ReadCd(0, kLeadOut, 0xF8, 1), kLeadOut * 2448).data, blocks);

  // A drive with only one of the two raw block types refuses the other.
  for (const uint8_t types : {vdrive::kRawTypePq, vdrive::kRawTypePw}) {
    vdrive::DriveFaults faults;
    faults.rawTypes = types;
    Drive().SetFaults(faults);
    const bool pq = types == vdrive::kRawTypePq;
    EXPECT_EQ(Select({3, 4, 1}).sense, pq ? kSenseNone : kSenseInvalidFieldInList);
    EXPECT_EQ(Select({3, 4, 3}).sense, pq ? kSenseInvalidFieldInList : kSenseNone);
  }
}

// Each stream breaks one thing a reader depends on. A block whose Q or header does not carry
// its own address and a track and index the TOC allows cannot be found; a lead-in that gives no
// TOC, or a lead-out that is short or not marked as one, spoils the disc.
TEST_F(DiscAtOnceTest, WhatAReaderCannotFollowIsLost) {
  struct Case {
    const char* what;
    std::function<void(int32_t, uint8_t*, uint8_t*)> change;
    TSenseInfo sync = kSenseNone;  // the answer to SYNCHRONIZE CACHE
    std::optional<int32_t> lost;   // a block that cannot be read
    std::optional<int32_t> kept;   // one that can
    int32_t leadOutBlocks = 6750;
  };
  const auto programArea = [](auto edit) {
    return [edit](int32_t lba, uint8_t* main, uint8_t* pq) {
      if (lba >= -150 && lba < kLeadOut) edit(lba, main, pq);
    };
  };
  const auto tocItem = [](uint8_t point, auto edit) {
    return [point, edit](int32_t lba, uint8_t*, uint8_t* pq) {
      if (lba < -150 && pq[2] == point) edit(lba, pq);
    };
  };
  const Case cases[] = {
      {"a correct stream", nullptr, kSenseNone, std::nullopt, 700},
      {"absolute time one frame late", programArea([](int32_t lba, uint8_t*, uint8_t* pq) {
         const Msf msf = LbaToBcdMsf(lba + 1);
         pq[7] = msf.m, pq[8] = msf.s, pq[9] = msf.f;
       }),
       kSenseNone, 0, std::nullopt},
      {"absolute time in binary", programArea([](int32_t lba, uint8_t*, uint8_t* pq) {
         const Msf msf = LbaToMsf(lba);
         pq[7] = msf.m, pq[8] = msf.s, pq[9] = msf.f;
       }),
       kSenseNone, 10, 9},
      {"relative time in binary", programArea([](int32_t lba, uint8_t*, uint8_t* pq) {
         if (lba >= kTrack2) pq[5] = static_cast<uint8_t>((lba - kTrack2) % 75);
       }),
       kSenseNone, kTrack2 + 10, kTrack2 + 9},
      {"a pregap counted up", programArea([](int32_t lba, uint8_t*, uint8_t* pq) {
         if (lba >= kTrack2Pregap && lba < kTrack2) {
           const Msf msf = FramesToBcdMsf(lba - kTrack2Pregap);
           pq[3] = msf.m, pq[4] = msf.s, pq[5] = msf.f;
         }
       }),
       kSenseNone, kTrack2Pregap, kTrack2},
      {"INDEX 01 a block after the TOC's start",
       programArea([](int32_t lba, uint8_t*, uint8_t* pq) {
         if (lba == kTrack2) pq[2] = 0, pq[5] = 0;
       }),
       kSenseNone, kTrack2, kTrack2 + 1},
      {"the TOC's start a block before INDEX 01",
       tocItem(0x02,
               [](int32_t, uint8_t* pq) {
                 const Msf msf = LbaToBcdMsf(kTrack2 - 1);
                 pq[7] = msf.m, pq[8] = msf.s, pq[9] = msf.f;
               }),
       kSenseNone, kTrack2 - 1, kTrack2 - 2},
      {"a track number the TOC does not give", programArea([](int32_t lba, uint8_t*, uint8_t* pq) {
         if (lba >= kTrack2) pq[1] = 0x03;
       }),
       kSenseNone, kTrack2, kTrack2 - 1},
      {"a data header with another address", programArea([](int32_t lba, uint8_t* main, uint8_t*) {
         if (lba == 100) main[14] = 0x01;
       }),
       kSenseNone, 100, 101},
      {"a data sector without sync", programArea([](int32_t lba, uint8_t* main, uint8_t*) {
         if (lba == 102) main[1] = 0;
       }),
       kSenseNone, 102, 103},
      {"a TOC item in binary",
       tocItem(0xA2,
               [](int32_t, uint8_t* pq) {
                 const Msf msf = LbaToMsf(kLeadOut);
                 pq[7] = msf.m, pq[8] = msf.s, pq[9] = msf.f;
               }),
       kSenseFixationLeadIn, std::nullopt, std::nullopt},
      {"a TOC item that changes",
       tocItem(0x02,
               [](int32_t lba, uint8_t* pq) {
                 if (lba > kLeadIn + 100) pq[9] = 0x01;
               }),
       kSenseFixationLeadIn, std::nullopt, std::nullopt},
      {"a TOC without its A2 item",
       tocItem(0xA2,
               [](int32_t, uint8_t* pq) {
                 pq[2] = 0xA0, pq[7] = 0x01, pq[8] = 0x00, pq[9] = 0x00;  // another A0 instead
               }),
       kSenseFixationLeadIn, std::nullopt, std::nullopt},
      {"A0 with the last track's CONTROL, not the first one's",
       tocItem(0xA0, [](int32_t, uint8_t* pq) { pq[0] = 0x01; }), kSenseFixationLeadIn,
       std::nullopt, std::nullopt},
      {"A2 with the first track's CONTROL, not the last one's",
       tocItem(0xA2, [](int32_t, uint8_t* pq) { pq[0] = 0x41; }), kSenseFixationLeadIn,
       std::nullopt, std::nullopt},
      {"a lead-out without the last track's CONTROL",
       [](int32_t lba, uint8_t*, uint8_t* pq) {
         if (lba >= kLeadOut) pq[0] = 0x41;
       },
       kSenseFixationLeadOut, std::nullopt, std::nullopt},
      {"a lead-in block that is no TOC item",
       [](int32_t lba, uint8_t*, uint8_t* pq) {
         if (lba == -151) std::memset(pq, 0, 10);
       },
       kSenseFixationLeadIn, std::nullopt, std::nullopt},
      {"a lead-out block without TNO AA",
       [](int32_t lba, uint8_t*, uint8_t* pq) {
         if (lba == kLeadOut + 3000) pq[1] = 0x02;
       },
       kSenseFixationLeadOut, std::nullopt, std::nullopt},
      {"a lead-out one block short", nullptr, kSenseFixationLeadOut, std::nullopt, std::nullopt,
       6749},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reblank();
    RawDaoStream stream = DataAndAudio();
    stream.change = c.change;
    stream.leadOutBlocks = c.leadOutBlocks;
    ASSERT_TRUE(Burn(stream).Good());
    EXPECT_EQ(None(kSyncCache).sense, c.sync);
    if (c.sync != kSenseNone) {
      EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x0A);  // damaged
      EXPECT_EQ(In(ReadToc(0), 1024).sense, kSenseInvalidFieldInCdb);
      continue;
    }
    EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x0E);
    if (c.lost) {
      // For good: the next drive finds the block no better.
      Close();
      Open();
      const Answer lost = In(ReadCd(*c.lost, 1, 0xF8, 1), 2448);
      EXPECT_EQ(lost.sense, kSenseNoSeekComplete);
      EXPECT_EQ(lost.information, *c.lost);
    }
    if (c.kept) {
      const Answer kept = In(ReadCd(*c.kept, 1, 0xF8), 2352);
      EXPECT_TRUE(kept.Good()) << kept.sense;
      EXPECT_EQ(kept.data, stream.Main(*c.kept));
    }
  }
}

TEST_F(DiscAtOnceTest, TheQCrcIsTheDrivesOrTheHosts) {
  RawDaoStream stream = DataAndAudio();
  stream.withoutCrc = [](int32_t lba) { return lba >= 5 && lba < 10; };
  // Most drives write a correct CRC whatever the host sends.
  ASSERT_TRUE(Burn(stream).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  const std::vector<uint8_t> q = In(ReadCd(5, 1, 0x00, 2), 16).data;
  ASSERT_EQ(q.size(), 16u);
  EXPECT_EQ(LoadBe16(&q[10]), SubQCrc16(q.data()));

  // Others record what the host sent; a reader passes over such a Q and finds the block anyway.
  vdrive::DriveFaults asSent;
  asSent.rawPqCrcAsSent = true;
  Reblank();
  Drive().SetFaults(asSent);
  ASSERT_TRUE(Burn(stream).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  const Answer read = In(ReadCd(5, 1, 0xF8, 2), 2352 + 16);
  ASSERT_TRUE(read.Good()) << read.sense;
  EXPECT_EQ(std::vector<uint8_t>(read.data.begin() + 2352 + 10, read.data.begin() + 2352 + 12),
            (std::vector<uint8_t>{0, 0}));
  const Answer next = In(ReadCd(10, 1, 0x00, 2), 16);
  EXPECT_EQ(LoadBe16(&next.data.at(10)), SubQCrc16(next.data.data()));

  // A writer that sends no CRC at all leaves such a drive a lead-in no reader takes a TOC from.
  Reblank();
  Drive().SetFaults(asSent);
  stream.withoutCrc = [](int32_t) { return true; };
  ASSERT_TRUE(Burn(stream).Good());
  EXPECT_EQ(None(kSyncCache).sense, kSenseFixationLeadIn);
}

TEST_F(DiscAtOnceTest, StoppingBeforeTheLeadOutSpoilsTheDisc) {
  ASSERT_TRUE(Burn(DataAndAudio(), false, 1, 100).Good());
  EXPECT_EQ(None(kSyncCache).sense, kSenseCommandSequence);
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x0A);
  ASSERT_TRUE(Select({3, 4, 1}).Good());
  EXPECT_EQ(Out(Write10(kLeadIn, 1), std::vector<uint8_t>(2368)).sense, kSenseInvalidWriteAddress);
}

// The drive reads back the first block of each data track to learn its form; a store that
// cannot give it back leaves the drive nothing to describe the track by.
TEST_F(DiscAtOnceTest, AStartOfTrackTheStoreCannotGiveBackFailsTheFinishWithAWriteError) {
  ASSERT_TRUE(Burn(DataAndAudio()).Good());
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
  ASSERT_TRUE(Burn(DataAndAudio(), true).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);
}

TEST_F(DiscAtOnceTest, WritesStartAtTheLeadInStartAndStayInSequence) {
  ASSERT_TRUE(Select({3, 4, 1}).Good());
  std::vector<uint8_t> block(2368);
  for (const int32_t wrong : {-150, kLeadIn - 1, kLeadIn + 1}) {
    const Answer answer = Out(Write10(wrong, 1), block);
    EXPECT_EQ(answer.sense, kSenseInvalidWriteAddress) << wrong;
    EXPECT_EQ(answer.information, wrong);
  }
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
