// Faults the drive can be told to show, from the API and from a faults file.
#include <fstream>
#include <map>
#include <string>

#include "vdrive_support.h"

namespace kl::test {
namespace {

// Fills the block with the low byte of its address, so a test can tell from one byte which block
// it got: LBA 40 gives 40, LBA 300 gives 44. Addresses 256 apart look alike, which the short
// ranges compared here never run into.
void UserBlock(int32_t lba, uint8_t* block) {
  std::memset(block, lba & 0xFF, 2048);
}

class DriveFaultsTest : public DriveFixture {
 protected:
  // Leaves a closed session with one Mode 1 track from LBA 0, the starting point for the read
  // faults. The parameters choose track-at-once (1), a data track (4) and 2048-byte blocks (8). A
  // failing ASSERT here leaves just this helper and not the calling test, which then goes on and
  // fails in its own checks.
  void BurnDataTrack(int32_t blocks) {
    ASSERT_TRUE(Select({1, 4, 8}).Good());
    ASSERT_TRUE(WriteBlocks(0, blocks, 2048, UserBlock).Good());
    ASSERT_TRUE(None(kSyncCache).Good());
    ASSERT_TRUE(None(kCloseSession).Good());
  }
};

// The 100 blocks go out in several WRITEs, and the error address lies inside the one that starts
// at 27. The answer must name the block that failed, while the loss covers the whole command.
TEST_F(DriveFaultsTest, AWriteErrorAtAnAddressRecordsNothingOfThatWrite) {
  vdrive::DriveFaults faults;
  faults.writeErrors.push_back({30, TSenseInfo{3, 0x0C, 0x09}});
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  const Answer failed = WriteBlocks(0, 100, 2048, UserBlock);
  EXPECT_EQ(failed.sense, (TSenseInfo{3, 0x0C, 0x09}));
  EXPECT_EQ(failed.information, 30);
  // Bytes 12-15 hold the next writable address. Had the drive kept the good blocks 27 to 29 of the
  // failing command, this would be 30.
  EXPECT_EQ(Get32(In(TrackInfo(0xFF), 100).data, 12), 27u);  // the write at 27 took nothing
}

TEST_F(DriveFaultsTest, UnreadableSectorsAnswerWithTheirSense) {
  BurnDataTrack(300);
  vdrive::DriveFaults faults;
  // An address, a count and a sense: 100 with 3 covers LBA 100, 101 and 102. The reads below test
  // both edges, 99 and 103 good, 100 and 102 failing.
  faults.unreadable.push_back({100, 3, TSenseInfo{3, 0x11, 0x05}});
  Drive().SetFaults(faults);
  EXPECT_TRUE(In(ReadCd(99, 1, 0x10), 2048).Good());
  for (const int32_t lba : {100, 102}) {
    const Answer answer = In(ReadCd(lba, 1, 0x10), 2048);
    EXPECT_EQ(answer.sense, (TSenseInfo{3, 0x11, 0x05}));
    // The information field gives the block that could not be read, not the start of the faulty
    // range, so the read of 102 must report 102.
    EXPECT_EQ(answer.information, lba);
  }
  EXPECT_TRUE(In(ReadCd(103, 1, 0x10), 2048).Good());
}

TEST_F(DriveFaultsTest, BlocksTheStoreCannotGiveBackDoNotRead) {
  BurnDataTrack(300);
  vdrive::DriveFaults faults;
  // This fault carries an address and no sense of its own; the drive has to turn the failed read
  // of its store into an ordinary unrecovered read error at that block.
  faults.storeReadErrors.push_back(100);
  Drive().SetFaults(faults);
  EXPECT_TRUE(In(ReadCd(99, 1, 0x10), 2048).Good());
  const Answer answer = In(ReadCd(100, 1, 0x10), 2048);
  EXPECT_EQ(answer.sense, kSenseUnrecoveredRead);
  EXPECT_EQ(answer.information, 100);
}

// Failures attached to whole commands. The steps are ordered so that an earlier failure does not
// keep the later command from being reached.
TEST_F(DriveFaultsTest, CommandsToldToFailDoSo) {
  vdrive::DriveFaults faults;
  faults.modeSelectFailure = TSenseInfo{5, 0x26, 0x00};
  faults.cueSheetFailure = TSenseInfo{5, 0x26, 0x01};
  Drive().SetFaults(faults);
  EXPECT_EQ(Select({2, 0, 0}).sense, (TSenseInfo{5, 0x26, 0x00}));
  // SEND CUE SHEET needs write type 2 in force, so the MODE SELECT failure has to go before the
  // cue sheet failure can show. The cue sheet failure stays set across the second SetFaults.
  faults.modeSelectFailure.reset();
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({2, 0, 0}).Good());
  EXPECT_EQ(SendCue(std::vector<uint8_t>(48)).sense, (TSenseInfo{5, 0x26, 0x01}));

  // Clearing everything first matters: the two failures below belong to another write method, and
  // nothing of the first half may carry over into it.
  faults = {};
  faults.syncCacheFailure = TSenseInfo{3, 0x0C, 0x00};
  faults.closeSessionFailure = TSenseInfo{3, 0x72, 0x00};
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 300, 2048, UserBlock).Good());
  // The writes before this were answered good because their blocks were merely buffered.
  // Synchronising is where the host learns that they did not reach the disc.
  EXPECT_EQ(None(kSyncCache).sense, (TSenseInfo{3, 0x0C, 0x00}));
  EXPECT_EQ(None(kCloseSession).sense, (TSenseInfo{3, 0x72, 0x00}));
  Drive().SetFaults({});
  // The low two bits of byte 2 are the disc status, and 0 means blank. The faults are lifted first
  // so that this answer describes the disc itself.
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);  // the failed synchronisation kept nothing
}

// A block recovered after retries: READ CD and WRITE do their work and say so with key 1, at
// the first such block of the range; a range without one is plainly good.
TEST_F(DriveFaultsTest, ARecoveredBlockAnswersRecoveredErrorAndStillMovesTheData) {
  vdrive::DriveFaults faults;
  faults.recovered.push_back({40, kSenseRecoveredWithRetries});
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  // Blocks 0 to 26 do not include 40, so this write must be plainly good. It also puts the next
  // writable address at 27, where the following command has to start.
  ASSERT_TRUE(WriteBlocks(0, 27, 2048, UserBlock).Good());
  const Answer written = WriteBlocks(27, 27, 2048, UserBlock);
  EXPECT_EQ(written.sense, kSenseRecoveredWithRetries);
  // The write covers 27 to 53. The information field names block 40, not the first block of the
  // command.
  EXPECT_EQ(written.information, 40);
  ASSERT_TRUE(WriteBlocks(54, 300 - 54, 2048, UserBlock).Good());  // the write at 27 took
  ASSERT_TRUE(None(kSyncCache).Good());
  ASSERT_TRUE(None(kCloseSession).Good());
  // Reads 38 to 41, with the recovered block third. The data must come complete despite the sense,
  // so block 40 begins at byte 2 * 2048 and holds the value 40 that UserBlock gave it.
  const Answer read = In(ReadCd(38, 4, 0x10), 4 * 2048);
  EXPECT_EQ(read.sense, kSenseRecoveredWithRetries);
  EXPECT_EQ(read.information, 40);
  ASSERT_EQ(read.data.size(), 4u * 2048);
  EXPECT_EQ(read.data[2 * 2048], 40);
  // Starts one block after the recovered one: 41 to 44 must carry no sense, which shows that the
  // fault is tied to its address and does not stay on after it was reported.
  EXPECT_TRUE(In(ReadCd(41, 4, 0x10), 4 * 2048).Good());
}

// The faults that a host which asks twice, or trusts a good answer, takes for a good recording:
// each comes once, and leaves the disc as it was.
TEST_F(DriveFaultsTest, FailuresThatASecondAttemptOrAGoodAnswerWouldHide) {
  // The steps of this test share one disc and build on each other. The first two must leave it
  // blank, the third records a track, and the last needs that track to be there.
  vdrive::DriveFaults faults;
  faults.syncCacheFailureOnce = TSenseInfo{3, 0x0C, 0x09};
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 300, 2048, UserBlock).Good());
  // The failure is used up by this one command, and the buffered blocks are gone with it. That is
  // why the repeat below answers good although the disc received nothing.
  EXPECT_EQ(None(kSyncCache).sense, (TSenseInfo{3, 0x0C, 0x09}));
  EXPECT_TRUE(None(kSyncCache).Good());            // nothing left to write
  EXPECT_EQ(In(kDiscInfo, 100).data.at(2), 0x00);  // still blank

  // A reset: the command is not carried out, and page 05h is back at its power-on values.
  faults = {};
  faults.resetOn = vdrive::FaultPoint::kSyncCache;
  Drive().SetFaults(faults);
  // The fourth value switches on Test Write. It is set here as a marker: it is not a power-on
  // value, so finding it cleared afterwards proves that the page was reset.
  ASSERT_TRUE(Select({1, 4, 8, true}).Good());
  ASSERT_TRUE(WriteBlocks(0, 300, 2048, UserBlock).Good());
  // Key 6 with 29/00 is the unit attention for a power-on or reset. It is reported once; the next
  // synchronisation is good, with no data left to write.
  EXPECT_EQ(None(kSyncCache).sense, (TSenseInfo{6, 0x29, 0x00}));
  EXPECT_TRUE(None(kSyncCache).Good());
  const Answer page = In(ModeSense(0x05), 255);
  // The page follows an 8-byte mode parameter header, and its byte 2 holds Test Write in bit 4.
  // The size is asserted first because the next line indexes byte 10 directly.
  ASSERT_GE(page.data.size(), 8u + 3u);
  EXPECT_EQ(page.data[8 + 2] & 0x10, 0) << "Test Write survived the reset";

  // Between two track-at-once tracks: the next track's READ DISC INFORMATION meets the reset.
  faults = {};
  faults.resetAfterTrack = 1;
  Drive().SetFaults(faults);
  // Selecting again is needed because the reset put page 05h back. Without Test Write this time,
  // the 300 blocks are really recorded.
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 300, 2048, UserBlock).Good());
  // The reset waits for the end of the track: with the blocks written but not yet synchronised,
  // commands still answer normally.
  EXPECT_TRUE(In(TrackInfo(0xFF), 100).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  EXPECT_EQ(In(kDiscInfo, 100).sense, (TSenseInfo{6, 0x29, 0x00}));
  EXPECT_TRUE(In(kDiscInfo, 100).Good());

  // A close that answers good and closes nothing; IMMED leaves the drive busy all the same.
  faults = {};
  faults.quietFailureOn = vdrive::FaultPoint::kClose;
  faults.immedBusyCommands = 1;
  Drive().SetFaults(faults);
  // CLOSE TRACK/SESSION with IMMED set in byte 1 and function 2, close session, in byte 2. The
  // good answer alone tells the host nothing here.
  EXPECT_TRUE(None({0x5B, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0}).Good());
  // One command is told to find the drive busy, and this is it: 2/04/07 means not ready, operation
  // in progress. The READ DISC INFORMATION after it is answered again.
  EXPECT_EQ(None(kTestUnitReady).sense, (TSenseInfo{2, 0x04, 0x07}));
  // Status 1 is an incomplete disc that can still be appended to. The track recorded in the step
  // before makes the difference visible, since a blank disc would give 0 whether or not the close
  // did anything.
  EXPECT_EQ(In(kDiscInfo, 100).data.at(2) & 0x03, 0x01) << "the session was closed";
}

TEST_F(DriveFaultsTest, TheFaultsFileOfTheFolderTakesEffect) {
  Close();
  // The file has to be in place before Open, which reads it. The stream is a temporary, so it is
  // flushed and closed at the end of this statement.
  std::ofstream(Folder() / "faults.txt") << "# a slow, small reader\n"
                                            "not-ready 2\n"
                                            "write-methods tao\n"
                                            "buffer-kib 256\n"
                                            "unreadable 10 2 3/02/00\n"
                                            "flaky 7 2 3/11/05\n"
                                            "write-error 5\n"
                                            "corrupt 12\n"
                                            "fail close 5/72/03\n"
                                            "fail close-track 3/72/03\n"
                                            "fail set-speed\n"
                                            "fail track-info 2/3A/00\n"
                                            "end-of-track 5/63/00\n"
                                            "link-sense 3/02/00\n"
                                            "min-track-blocks 0\n"
                                            "raw-types 3\n"
                                            "raw-pq-crc as-sent\n"
                                            "empty-pregap refuse\n"
                                            "write-across-block-sizes accept\n"
                                            "test-write-nwa advance\n"
                                            "immed-busy 0\n"
                                            "immed-busy-ms 250\n"
                                            "close-ms 40\n"
                                            "write-ms 5\n"
                                            "mcn 0123456789012\n"
                                            "isrc 2 USABC9912345\n"
                                            "subchannel-shift -1\n"
                                            "full-toc-times bcd\n"
                                            "overburn 900\n"
                                            "get-configuration refuse\n"
                                            "write12 accept\n"
                                            "sao-track-start -150\n"
                                            "max-transfer-kib 32\n"
                                            "write-busy 3\n"
                                            "recovered 9\n"
                                            "recovered 11 1/18/01\n"
                                            "fail opc\n"
                                            "mode-sense-defaults refuse\n"
                                            "mode-select-no-disc accept\n"
                                            "fail sync-cache-once 3/0C/09\n"
                                            "reset-on close\n"
                                            "reset-after-track 2\n"
                                            "quiet-failure sync-cache\n";
  Open();
  const vdrive::DriveFaults faults = Drive().Faults();
  EXPECT_EQ(faults.notReadyCommands, 2);
  EXPECT_EQ(faults.writeMethods, vdrive::kMethodTao);
  EXPECT_EQ(faults.bufferKiB, 256);
  ASSERT_EQ(faults.unreadable.size(), 1u);
  // The second number is a count of blocks here, while for the flaky entry below it is the number
  // of times one block is affected.
  EXPECT_EQ(faults.unreadable[0].count, 2);
  EXPECT_EQ(faults.unreadable[0].sense, (TSenseInfo{3, 0x02, 0x00}));
  ASSERT_EQ(faults.flaky.size(), 1u);
  EXPECT_EQ(faults.flaky[0].lba, 7);
  EXPECT_EQ(faults.flaky[0].times, 2);
  EXPECT_EQ(faults.flaky[0].sense, (TSenseInfo{3, 0x11, 0x05}));
  ASSERT_EQ(faults.writeErrors.size(), 1u);
  // The line gave an address without a sense, so the usual write error is filled in. The same kind
  // of default shows below for set-speed (5/24/00), recovered (1/17/01) and opc (3/73/03).
  EXPECT_EQ(faults.writeErrors[0].sense, kSenseWriteError);
  ASSERT_EQ(faults.corrupt.size(), 1u);
  EXPECT_EQ(faults.corrupt[0].lba, 12);
  // "fail close" sets both closes, a later line one of them; the same for the read senses.
  EXPECT_EQ(faults.closeTrackFailure, (TSenseInfo{3, 0x72, 0x03}));
  EXPECT_EQ(faults.closeSessionFailure, (TSenseInfo{5, 0x72, 0x03}));
  EXPECT_EQ(faults.setSpeedFailure, (TSenseInfo{5, 0x24, 0x00}));
  EXPECT_EQ(faults.trackInfoFailure, (TSenseInfo{2, 0x3A, 0x00}));
  // One end-of-track line sets both this sense and pastEndSense, which differ when the file does
  // not mention them.
  EXPECT_EQ(faults.runOutSense, (TSenseInfo{5, 0x63, 0x00}));
  EXPECT_EQ(faults.pastEndSense, (TSenseInfo{5, 0x63, 0x00}));
  EXPECT_EQ(faults.linkSense, (TSenseInfo{3, 0x02, 0x00}));
  EXPECT_EQ(faults.minTrackBlocks, 0);
  // Value 3 leaves P-W as the one raw type on offer; the default checked further down has both P-Q
  // and P-W.
  EXPECT_EQ(faults.rawTypes, vdrive::kRawTypePw);
  EXPECT_TRUE(faults.rawPqCrcAsSent);
  EXPECT_TRUE(faults.refuseEmptyPregap);
  EXPECT_TRUE(faults.writeAcrossBlockSizes);
  EXPECT_TRUE(faults.testWriteAdvances);
  EXPECT_EQ(faults.immedBusyCommands, 0);
  EXPECT_EQ(faults.immedBusyMs, 250);
  EXPECT_EQ(faults.closeMs, 40);
  EXPECT_EQ(faults.writeMs, 5);
  EXPECT_EQ(faults.codes.mcn, "0123456789012");
  EXPECT_EQ(faults.codes.isrc, (std::map<int, std::string>{{2, "USABC9912345"}}));
  EXPECT_EQ(faults.subchannelShift, -1);
  EXPECT_TRUE(faults.fullTocBcd);
  EXPECT_EQ(faults.overburnBlocks, 900);
  EXPECT_TRUE(faults.getConfigurationRefused);
  EXPECT_TRUE(faults.write12Accepted);
  EXPECT_TRUE(faults.saoTrackStartPregap);
  // The file counts in KiB and the setting in bytes: 32 * 1024 = 32768.
  EXPECT_EQ(faults.maxTransferBytes, 32768u);
  EXPECT_EQ(faults.writeBusyEvery, 3);
  ASSERT_EQ(faults.recovered.size(), 2u);
  EXPECT_EQ(faults.recovered[0].sense, (TSenseInfo{1, 0x17, 0x01}));
  EXPECT_EQ(faults.recovered[1].lba, 11);
  EXPECT_EQ(faults.recovered[1].sense, (TSenseInfo{1, 0x18, 0x01}));
  EXPECT_EQ(faults.opcFailure, (TSenseInfo{3, 0x73, 0x03}));
  EXPECT_TRUE(faults.modeSenseDefaultsRefused);
  EXPECT_TRUE(faults.modeSelectWithoutDisc);
  // The file has no tray-at-start line, so this setting must have kept its default among all the
  // changed ones.
  EXPECT_FALSE(faults.trayOpenAtStart);
  EXPECT_EQ(faults.syncCacheFailureOnce, (TSenseInfo{3, 0x0C, 0x09}));
  EXPECT_EQ(faults.resetOn, vdrive::FaultPoint::kClose);
  EXPECT_EQ(faults.resetAfterTrack, 2);
  EXPECT_EQ(faults.quietFailureOn, vdrive::FaultPoint::kSyncCache);
  // The first command since Open meets the not-ready count of 2. Asking for Faults() above is not
  // a drive command and did not use it up.
  EXPECT_EQ(None(kTestUnitReady).sense, kSenseBecomingReady);

  // Without the file every setting is the common behaviour of drives.
  const vdrive::DriveFaults common;
  EXPECT_EQ(common.rawTypes, vdrive::kRawTypePq | vdrive::kRawTypePw);
  EXPECT_EQ(common.runOutSense, kSenseLecUncorrectable);
  EXPECT_EQ(common.linkSense, kSenseLecUncorrectable);
  EXPECT_EQ(common.pastEndSense, kSenseLbaOutOfRange);
  EXPECT_FALSE(common.rawPqCrcAsSent || common.refuseEmptyPregap || common.writeAcrossBlockSizes ||
               common.testWriteAdvances || common.fullTocBcd || common.getConfigurationRefused ||
               common.write12Accepted || common.saoTrackStartPregap ||
               common.modeSenseDefaultsRefused || common.modeSelectWithoutDisc ||
               common.trayOpenAtStart || common.opcFailure);
  EXPECT_EQ(common.maxTransferBytes, 0u);
  EXPECT_EQ(common.writeBusyEvery, 0);
  EXPECT_EQ(common.overburnBlocks, 0);

  Close();
  // Each entry breaks one rule: a sense with a part missing, a sign or hex prefix on a number, a
  // value out of range, an unknown word, or an argument missing or left over. The catalogue number
  // has 12 digits instead of 13, and the last ISRC has a letter among its seven digits.
  for (const char* bad : {"write-error 5 3/0C",  "not-ready +2",        "buffer-kib 0x10",
                          "fail close 10/72/03", "fail close-tracks",   "raw-types 2",
                          "raw-types 1,,3",      "raw-pq-crc yes",      "empty-pregap",
                          "immed-busy -1",       "mcn 123456789012",    "isrc 0 USABC9912345",
                          "isrc 2 usabc9912345", "isrc 2 USABC99123A5", "subchannel-shift 101",
                          "link-sense",          "full-toc-times hex",  "corrupt",
                          "corrupt 5 3/0C/00",   "sao-track-start 150", "max-transfer-kib -1",
                          "write-busy",          "recovered",           "recovered 5 1/17",
                          "tray-at-start ajar",  "mode-sense-defaults", "reset-on read",
                          "reset-after-track 0", "quiet-failure write"}) {
    std::ofstream(Folder() / "faults.txt", std::ios::trunc) << "not-ready 1\r\n" << bad << "\n";
    std::string error;
    EXPECT_FALSE(EmulatedAdapter::Open({Folder()}, error)) << bad;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace kl::test
