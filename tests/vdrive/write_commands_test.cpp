// The WRITE commands themselves, as recorders check them: which command, how many bytes, where
// the first one goes, and the answers a busy recorder gives.
#include <cerrno>

#include "vdrive/sense.h"
#include "vdrive_support.h"

namespace kl::test {
namespace {

Cdb Write12(int32_t lba, uint32_t count) {
  Cdb cdb(12, 0);
  cdb[0] = 0xAA;
  Put32(cdb, 2, static_cast<uint32_t>(lba));
  Put32(cdb, 6, count);
  return cdb;
}

class WriteCommandsTest : public DriveFixture {};

// Many CD recorders know WRITE(10) only; WRITE(12) is an unknown command to them.
TEST_F(WriteCommandsTest, Write12IsUnknownUnlessTheRecorderTakesIt) {
  for (const bool accepted : {false, true}) {
    SCOPED_TRACE(accepted);
    Open();
    vdrive::DriveFaults faults;
    faults.write12Accepted = accepted;
    faults.minTrackBlocks = 0;
    Drive().SetFaults(faults);
    ASSERT_TRUE(Select({1, 4, 8}).Good());
    const Answer written = Out(Write12(0, 1), std::vector<uint8_t>(2048));
    EXPECT_EQ(written.sense, accepted ? kSenseNone : kSenseInvalidOpcode);
  }
}

// Session-at-once on a blank disc: drives give the invisible track's start as 0 or as -150;
// the first WRITE goes to -150 either way, and anywhere else is refused.
TEST_F(WriteCommandsTest, SessionAtOnceStartsAtTheFirstPregapWhateverTheTrackStartSays) {
  const std::vector<uint8_t> sheet = {0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  //
                                      0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
                                      0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,  //
                                      0x01, 0xAA, 0x01, 0x01, 0x00, 0x00, 0x06, 0x00};
  for (const bool pregapStart : {false, true}) {
    SCOPED_TRACE(pregapStart);
    Open();
    vdrive::DriveFaults faults;
    faults.saoTrackStartPregap = pregapStart;
    Drive().SetFaults(faults);
    ASSERT_TRUE(Select({2, 0, 0}).Good());
    ASSERT_TRUE(SendCue(sheet).Good());
    const Answer track = In(TrackInfo(0xFF), 100);
    EXPECT_EQ(static_cast<int32_t>(Get32(track.data, 8)), pregapStart ? -150 : 0);
    EXPECT_EQ(static_cast<int32_t>(Get32(track.data, 12)), -150);
    for (const int32_t wrong : {0, -149, -300}) {
      EXPECT_EQ(Out(Write10(wrong, 1), std::vector<uint8_t>(2352)).sense, kSenseInvalidWriteAddress)
          << wrong;
    }
    EXPECT_TRUE(Out(Write10(-150, 1), std::vector<uint8_t>(2352)).Good());
  }
}

// A WRITE's data is exactly its blocks at the block size in force: one byte more is refused,
// one byte less cannot be taken; either way nothing is recorded and the address stays.
TEST_F(WriteCommandsTest, EveryWriteCarriesExactlyItsBlocks) {
  struct Case {
    const char* what;
    WriteParameters parameters;
    int32_t lba;
    size_t blockSize;
  };
  const std::vector<uint8_t> audioSheet = {0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  //
                                           0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
                                           0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,  //
                                           0x01, 0xAA, 0x01, 0x01, 0x00, 0x00, 0x06, 0x00};
  const Case cases[] = {{"track-at-once, Mode 1", {1, 4, 8}, 0, 2048},
                        {"track-at-once, audio", {1, 0, 0}, 0, 2352},
                        {"session-at-once", {2, 0, 0}, -150, 2352},
                        {"raw, P-Q", {3, 0, 1}, -11634, 2368},
                        {"raw, P-W", {3, 0, 3}, -11634, 2448}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open();
    ASSERT_TRUE(Select(c.parameters).Good());
    if (c.parameters.writeType == 2) {
      ASSERT_TRUE(SendCue(audioSheet).Good());
    }
    const Answer longer = Out(Write10(c.lba, 2), std::vector<uint8_t>(2 * c.blockSize + 1));
    EXPECT_EQ(longer.sense, kSenseInvalidFieldInCdb);
    const Answer shorter = Out(Write10(c.lba, 2), std::vector<uint8_t>(2 * c.blockSize - 1));
    EXPECT_FALSE(shorter.Good());
    EXPECT_EQ(shorter.transferred, 0u);
    EXPECT_TRUE(Out(Write10(c.lba, 2), std::vector<uint8_t>(2 * c.blockSize)).Good());
  }
}

// The queue's limit: a transfer larger than it fails before the drive sees it, with no sense
// data, as the kernel refuses it; the adapter tells the limit.
TEST_F(WriteCommandsTest, ATransferLargerThanTheQueueTakesIsRefused) {
  EXPECT_EQ(adapter_->MaxTransferLength(0, 0), 0u);
  vdrive::DriveFaults faults;
  faults.maxTransferBytes = 32 * 1024;
  Drive().SetFaults(faults);
  EXPECT_EQ(adapter_->MaxTransferLength(0, 0), 32768u);
  ASSERT_TRUE(Select({1, 0, 0}).Good());
  std::vector<uint8_t> data(14 * 2352);
  ScsiRequest request;
  request.cdbLength = 10;
  const Cdb cdb = Write10(0, 14);
  std::copy(cdb.begin(), cdb.end(), request.cdb.begin());
  request.direction = DataDirection::kToDevice;
  request.buffer = data.data();
  request.bufferLength = static_cast<uint32_t>(data.size());
  adapter_->Execute(request);
  EXPECT_EQ(request.status, kSrbStatusError);
  EXPECT_EQ(request.scsiStatus, 0);
  EXPECT_EQ(request.systemError, EINVAL);
  // Nothing reached the drive: the next writable address is still 0, where 13 blocks go.
  EXPECT_TRUE(Out(Write10(0, 13), std::vector<uint8_t>(13 * 2352)).Good());
}

// A recorder whose buffer is full answers a WRITE with 2/04/08 and takes nothing: the same WRITE
// sent again is taken at the same address.
TEST_F(WriteCommandsTest, AFullBufferAnswersLongWriteInProgressUntilTheWriteIsSentAgain) {
  vdrive::DriveFaults faults;
  faults.writeBusyEvery = 2;
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  EXPECT_TRUE(Out(Write10(0, 1), std::vector<uint8_t>(2048)).Good());
  EXPECT_EQ(Out(Write10(1, 1), std::vector<uint8_t>(2048)).sense,
            vdrive::kSenseLongWriteInProgress);
  EXPECT_TRUE(Out(Write10(1, 1), std::vector<uint8_t>(2048)).Good());
  EXPECT_EQ(Out(Write10(2, 1), std::vector<uint8_t>(2048)).sense,
            vdrive::kSenseLongWriteInProgress);
  EXPECT_EQ(Out(Write10(3, 1), std::vector<uint8_t>(2048)).sense, kSenseInvalidWriteAddress);
}

}  // namespace
}  // namespace kl::test
