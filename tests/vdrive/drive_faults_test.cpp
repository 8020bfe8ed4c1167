// Faults the drive can be told to show, from the API and from a faults file.
#include <fstream>

#include "vdrive_support.h"

namespace kl::test {
namespace {

void UserBlock(int32_t lba, uint8_t* block) {
  std::memset(block, lba & 0xFF, 2048);
}

class DriveFaultsTest : public DriveFixture {
 protected:
  void BurnDataTrack(int32_t blocks) {
    ASSERT_TRUE(Select({1, 4, 8}).Good());
    ASSERT_TRUE(WriteBlocks(0, blocks, 2048, UserBlock).Good());
    ASSERT_TRUE(None(kSyncCache).Good());
    ASSERT_TRUE(None(kCloseSession).Good());
  }
};

TEST_F(DriveFaultsTest, AWriteErrorAtAnAddressRecordsNothingOfThatWrite) {
  vdrive::DriveFaults faults;
  faults.writeErrors.push_back({30, TSenseInfo{3, 0x0C, 0x09}});
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  const Answer failed = WriteBlocks(0, 100, 2048, UserBlock);
  EXPECT_EQ(failed.sense, (TSenseInfo{3, 0x0C, 0x09}));
  EXPECT_EQ(failed.information, 30);
  EXPECT_EQ(Get32(In(TrackInfo(0xFF), 100).data, 12), 27u);  // the write at 27 took nothing
}

TEST_F(DriveFaultsTest, UnreadableSectorsAnswerWithTheirSense) {
  BurnDataTrack(300);
  vdrive::DriveFaults faults;
  faults.unreadable.push_back({100, 3, TSenseInfo{3, 0x11, 0x05}});
  Drive().SetFaults(faults);
  EXPECT_TRUE(In(ReadCd(99, 1, 0x10), 2048).Good());
  for (const int32_t lba : {100, 102}) {
    const Answer answer = In(ReadCd(lba, 1, 0x10), 2048);
    EXPECT_EQ(answer.sense, (TSenseInfo{3, 0x11, 0x05}));
    EXPECT_EQ(answer.information, lba);
  }
  EXPECT_TRUE(In(ReadCd(103, 1, 0x10), 2048).Good());
}

TEST_F(DriveFaultsTest, BlocksTheStoreCannotGiveBackDoNotRead) {
  BurnDataTrack(300);
  vdrive::DriveFaults faults;
  faults.storeReadErrors.push_back(100);
  Drive().SetFaults(faults);
  EXPECT_TRUE(In(ReadCd(99, 1, 0x10), 2048).Good());
  const Answer answer = In(ReadCd(100, 1, 0x10), 2048);
  EXPECT_EQ(answer.sense, kSenseUnrecoveredRead);
  EXPECT_EQ(answer.information, 100);
}

TEST_F(DriveFaultsTest, CommandsToldToFailDoSo) {
  vdrive::DriveFaults faults;
  faults.modeSelectFailure = TSenseInfo{5, 0x26, 0x00};
  faults.cueSheetFailure = TSenseInfo{5, 0x26, 0x01};
  Drive().SetFaults(faults);
  EXPECT_EQ(Select({2, 0, 0}).sense, (TSenseInfo{5, 0x26, 0x00}));
  faults.modeSelectFailure.reset();
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({2, 0, 0}).Good());
  EXPECT_EQ(SendCue(std::vector<uint8_t>(48)).sense, (TSenseInfo{5, 0x26, 0x01}));

  faults = {};
  faults.syncCacheFailure = TSenseInfo{3, 0x0C, 0x00};
  faults.closeFailure = TSenseInfo{3, 0x72, 0x00};
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 300, 2048, UserBlock).Good());
  EXPECT_EQ(None(kSyncCache).sense, (TSenseInfo{3, 0x0C, 0x00}));
  EXPECT_EQ(None(kCloseSession).sense, (TSenseInfo{3, 0x72, 0x00}));
  Drive().SetFaults({});
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);  // the failed synchronisation kept nothing
}

TEST_F(DriveFaultsTest, TheFaultsFileOfTheFolderTakesEffect) {
  Close();
  std::ofstream(Folder() / "faults.txt") << "# a slow, small reader\n"
                                            "not-ready 2\n"
                                            "write-methods tao\n"
                                            "buffer-kib 256\n"
                                            "unreadable 10 2 3/02/00\n"
                                            "write-error 5\n"
                                            "fail close 5/72/03\n"
                                            "end-of-track 5/63/00\n"
                                            "min-track-blocks 0\n";
  Open();
  const vdrive::DriveFaults faults = Drive().Faults();
  EXPECT_EQ(faults.notReadyCommands, 2);
  EXPECT_EQ(faults.writeMethods, vdrive::kMethodTao);
  EXPECT_EQ(faults.bufferKiB, 256);
  ASSERT_EQ(faults.unreadable.size(), 1u);
  EXPECT_EQ(faults.unreadable[0].count, 2);
  EXPECT_EQ(faults.unreadable[0].sense, (TSenseInfo{3, 0x02, 0x00}));
  ASSERT_EQ(faults.writeErrors.size(), 1u);
  EXPECT_EQ(faults.writeErrors[0].sense, kSenseWriteError);
  EXPECT_EQ(faults.closeFailure, (TSenseInfo{5, 0x72, 0x03}));
  EXPECT_EQ(faults.endOfTrack, (TSenseInfo{5, 0x63, 0x00}));
  EXPECT_EQ(faults.minTrackBlocks, 0);
  EXPECT_EQ(None(kTestUnitReady).sense, kSenseBecomingReady);

  Close();
  for (const char* bad :
       {"write-error 5 3/0C", "not-ready +2", "buffer-kib 0x10", "fail close 10/72/03"}) {
    std::ofstream(Folder() / "faults.txt", std::ios::trunc) << "not-ready 1\r\n" << bad << "\n";
    std::string error;
    EXPECT_FALSE(EmulatedAdapter::Open({Folder()}, error)) << bad;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace kl::test
