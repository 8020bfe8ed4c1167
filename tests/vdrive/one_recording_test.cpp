// One recording at a time: while a recording of one write method is under way, the commands of
// another answer COMMAND SEQUENCE ERROR and leave it as it was; ejecting drops it.
#include "vdrive_support.h"

namespace kl::test {
namespace {

// One Mode 1 track of 300 blocks sent as 2048-byte user data.
const std::vector<uint8_t> kMode1Track = {0x41, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00,  //
                                          0x41, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,  //
                                          0x41, 0x01, 0x01, 0x10, 0x00, 0x00, 0x02, 0x00,  //
                                          0x41, 0xAA, 0x01, 0x14, 0x00, 0x00, 0x06, 0x00};

void UserBlock(int32_t lba, uint8_t* block) {
  for (int i = 0; i < 2048; ++i) block[i] = static_cast<uint8_t>(lba + i);
}

class OneRecordingTest : public DriveFixture {
 protected:
  int32_t NextWritable() { return static_cast<int32_t>(Get32(In(TrackInfo(0xFF), 100).data, 12)); }
  Answer RawLeadInBlock() { return Out(Write10(-11634, 1), std::vector<uint8_t>(2352 + 16)); }
};

TEST_F(OneRecordingTest, ATrackAtOnceTrackUnderWayKeepsTheOtherMethodsOut) {
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 200, 2048, UserBlock).Good());

  ASSERT_TRUE(Select({2, 4, 8}).Good());
  EXPECT_EQ(SendCue(kMode1Track).sense, kSenseCommandSequence);
  EXPECT_EQ(Out(Write10(-150, 1), std::vector<uint8_t>(2048)).sense, kSenseCommandSequence);
  ASSERT_TRUE(Select({3, 4, 1}).Good());
  EXPECT_EQ(RawLeadInBlock().sense, kSenseCommandSequence);

  // Back in track-at-once the track goes on where it stopped.
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  EXPECT_EQ(NextWritable(), 200);
  ASSERT_TRUE(WriteBlocks(200, 100, 2048, UserBlock).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  const Answer track = In(TrackInfo(1), 100);
  EXPECT_EQ(Get32(track.data, 24), 302u);  // with its two run-out blocks
}

TEST_F(OneRecordingTest, ASessionAtOnceRecordingKeepsTheOtherMethodsOut) {
  ASSERT_TRUE(Select({2, 4, 8}).Good());
  ASSERT_TRUE(SendCue(kMode1Track).Good());
  ASSERT_TRUE(WriteBlocks(-150, 150, 2048, [](int32_t, uint8_t*) {}).Good());

  ASSERT_TRUE(Select({1, 4, 8}).Good());
  EXPECT_EQ(Out(Write10(0, 1), std::vector<uint8_t>(2048)).sense, kSenseCommandSequence);
  EXPECT_EQ(None(kCloseSession).sense, kSenseCommandSequence);
  ASSERT_TRUE(Select({3, 4, 1}).Good());
  EXPECT_EQ(RawLeadInBlock().sense, kSenseCommandSequence);

  ASSERT_TRUE(Select({2, 4, 8}).Good());
  EXPECT_EQ(NextWritable(), 0);
  ASSERT_TRUE(WriteBlocks(0, 300, 2048, UserBlock).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x0E);
}

TEST_F(OneRecordingTest, EjectingDropsWhatWasNotSynchronised) {
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 200, 2048, UserBlock).Good());
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 2, 0}).Good());
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 3, 0}).Good());
  ASSERT_EQ(None(kTestUnitReady).sense, kSenseBecomingReady);

  EXPECT_EQ(NextWritable(), 0);
  EXPECT_EQ(Out(Write10(200, 1), std::vector<uint8_t>(2048)).sense, kSenseInvalidWriteAddress);
  EXPECT_TRUE(None(kSyncCache).Good());
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);  // still blank
}

}  // namespace
}  // namespace kl::test
