// Track-at-once: next writable addresses, run-out and pregap between tracks, closing sessions,
// and how the unreadable blocks around them answer.
#include <chrono>

#include "vdrive/disc_image.h"
#include "vdrive/sector_build.h"
#include "vdrive_support.h"

namespace kl::test {
namespace {

void UserBlock(int32_t lba, uint8_t* block) {
  for (int i = 0; i < 2048; ++i) block[i] = static_cast<uint8_t>(lba ^ i);
}

class TrackAtOnceTest : public DriveFixture {
 protected:
  int32_t NextWritable() { return static_cast<int32_t>(Get32(In(TrackInfo(0xFF), 100).data, 12)); }

  // One Mode 1 data track of `blocks` blocks at the drive's next writable address.
  void WriteDataTrack(int32_t blocks, bool test = false, uint8_t multi = 0) {
    ASSERT_TRUE(Select({1, 4, 8, test, multi}).Good());
    const int32_t nwa = NextWritable();
    ASSERT_TRUE(WriteBlocks(nwa, blocks, 2048, UserBlock).Good());
    ASSERT_TRUE(None(kSyncCache).Good());
  }
};

TEST_F(TrackAtOnceTest, TwoDataTracksAndTheirFullToc) {
  WriteDataTrack(10000);
  EXPECT_EQ(NextWritable(), 10152);
  const Answer open = In(kDiscInfo, 100);
  EXPECT_EQ(open.data[2], 0x05);
  EXPECT_EQ(open.data[6], 2);  // the invisible track counts
  WriteDataTrack(5000);
  ASSERT_TRUE(None(kCloseSession).Good());

  EXPECT_EQ(In(ReadToc(0), 1024).data,
            (std::vector<uint8_t>{0x00, 0x1A, 0x01, 0x02, 0x00, 0x14, 0x01, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x14, 0x02, 0x00, 0x00, 0x00, 0x27, 0xA8,
                                  0x00, 0x14, 0xAA, 0x00, 0x00, 0x00, 0x3B, 0x32}));
  const std::vector<uint8_t> fullToc = {
      0x00, 0x39, 0x01, 0x01,                                            //
      0x01, 0x14, 0x00, 0xA0, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,  //
      0x01, 0x14, 0x00, 0xA1, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,  //
      0x01, 0x14, 0x00, 0xA2, 0x00, 0x00, 0x00, 0x00, 0x03, 0x18, 0x04,  //
      0x01, 0x14, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00,  //
      0x01, 0x14, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x11, 0x1B};
  EXPECT_EQ(In(ReadToc(2), 1024).data, fullToc);
  EXPECT_EQ(In(ReadToc(0, false, 0, 0x80), 1024).data, fullToc);  // the legacy field
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x0E);
  EXPECT_EQ(In(TrackInfo(0xFF), 100).sense, kSenseInvalidFieldInCdb);
  const Answer track2 = In(TrackInfo(2), 100);
  EXPECT_EQ(Get32(track2.data, 8), 10152u);
  EXPECT_EQ(Get32(track2.data, 24), 5002u);
  const Answer pma = In(ReadToc(3), 1024);
  EXPECT_EQ(pma.data[1], 2 + 2 * 11);
}

TEST_F(TrackAtOnceTest, ClosedForAnotherSessionTheDiscStaysAppendable) {
  WriteDataTrack(10000, false, 3);
  ASSERT_TRUE(Select({1, 4, 8, false, 3}).Good());
  ASSERT_TRUE(None(kCloseSession).Good());
  const Answer toc = In(ReadToc(2), 1024);
  const std::vector<uint8_t> items(toc.data.begin() + 4, toc.data.end());
  ASSERT_EQ(items.size(), 6u * 11);
  EXPECT_EQ(std::vector<uint8_t>(items.begin() + 22 + 8, items.begin() + 33),
            (std::vector<uint8_t>{0x02, 0x0F, 0x1B}));  // A2
  EXPECT_EQ(
      std::vector<uint8_t>(items.begin() + 44, items.begin() + 55),
      (std::vector<uint8_t>{0x01, 0x54, 0x00, 0xB0, 0x04, 0x2F, 0x1B, 0x02, 0x4F, 0x3B, 0x4A}));
  EXPECT_EQ(std::vector<uint8_t>(items.begin() + 55, items.begin() + 59),
            (std::vector<uint8_t>{0x01, 0x54, 0x00, 0xC0}));
  EXPECT_EQ(std::vector<uint8_t>(items.begin() + 63, items.end()),
            (std::vector<uint8_t>{0x61, 0x1A, 0x42}));
  const Answer info = In(kDiscInfo, 100);
  EXPECT_EQ(std::vector<uint8_t>(info.data.begin() + 2, info.data.begin() + 7),
            (std::vector<uint8_t>{0x01, 0x01, 0x02, 0x02, 0x02}));
  EXPECT_EQ(std::vector<uint8_t>(info.data.begin() + 16, info.data.begin() + 20),
            (std::vector<uint8_t>{0x00, 0x03, 0x2D, 0x1B}));  // 03:45:27
  const Answer invisible = In(TrackInfo(0xFF), 100);
  EXPECT_EQ(invisible.data[3], 2);
  EXPECT_EQ(Get32(invisible.data, 12), 21402u);

  // A second, final session: the TOC lists both, the lead-out is the last session's.
  WriteDataTrack(300);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(None(kCloseSession).Good());
  const Answer final = In(ReadToc(0), 1024);
  EXPECT_EQ(final.data[3], 2);
  EXPECT_EQ(Get32(final.data, 4 + 8 + 4), 21402u);
  EXPECT_EQ(Get32(final.data, 4 + 16 + 4), 21402u + 302);
  const Answer sessions = In(ReadToc(1), 1024);
  EXPECT_EQ(sessions.data, (std::vector<uint8_t>{0x00, 0x0A, 0x01, 0x02, 0x00, 0x14, 0x02, 0x00,
                                                 0x00, 0x00, 0x53, 0x9A}));
  // The gap between the sessions holds nothing a drive can read.
  EXPECT_EQ(In(ReadCd(10002, 1, 0xF8), 2352).sense, kSenseLbaOutOfRange);
}

TEST_F(TrackAtOnceTest, RunOutAndLinkBlocksCannotBeRead) {
  WriteDataTrack(300);
  WriteDataTrack(300);
  ASSERT_TRUE(None(kCloseSession).Good());
  // Track 1: 0-299 data, 300-301 run-out; track 2's pregap 302-451 starts with 5 link and
  // run-in blocks; its data starts at 452, its run-out at 752, the lead-out at 754.
  EXPECT_TRUE(In(ReadCd(299, 1, 0x10), 2048).Good());
  const Answer runOut = In(ReadCd(290, 27, 0xF8), 27 * 2352);
  EXPECT_EQ(runOut.sense, kSenseLecUncorrectable);
  EXPECT_EQ(runOut.information, 300);
  EXPECT_EQ(runOut.transferred, 10u * 2352);  // the good blocks before it
  EXPECT_EQ(In(ReadCd(306, 1, 0xF8), 2352).sense, kSenseLecUncorrectable);
  // READ TRACK INFORMATION tells a reader where they lie: the track's size takes them in, its
  // last recorded address is the block before them.
  const Answer first = In(TrackInfo(1), 100);
  EXPECT_EQ(Get32(first.data, 24), 302u);
  EXPECT_EQ(first.data[7] & 0x02, 0x02);  // LRA_V
  EXPECT_EQ(Get32(first.data, 28), 299u);
  const Answer pregap = In(ReadCd(307, 1, 0x10, 2), 2048 + 16);
  ASSERT_TRUE(pregap.Good());
  EXPECT_EQ(pregap.data[2048 + 1], 0x02);  // TNO 2
  EXPECT_EQ(pregap.data[2048 + 2], 0x00);  // INDEX 00
  const Answer pastEnd = In(ReadCd(700, 60, 0xF8), 60 * 2352);
  EXPECT_EQ(pastEnd.sense, kSenseLbaOutOfRange);
  EXPECT_EQ(pastEnd.information, 754);
  EXPECT_EQ(pastEnd.transferred, 0u);

  // Drives differ in each of the three answers; each is set on its own.
  struct Case {
    TSenseInfo vdrive::DriveFaults::*member;
    int32_t lba;  // a block that answers with it
  };
  for (const Case c :
       {Case{&vdrive::DriveFaults::runOutSense, 300}, Case{&vdrive::DriveFaults::runOutSense, 753},
        Case{&vdrive::DriveFaults::linkSense, 302},
        Case{&vdrive::DriveFaults::pastEndSense, 754}}) {
    for (const TSenseInfo sense :
         {TSenseInfo{5, 0x64, 0}, TSenseInfo{3, 0x11, 0x05}, TSenseInfo{3, 0x02, 0},
          TSenseInfo{5, 0x63, 0}, TSenseInfo{5, 0x21, 0}, TSenseInfo{6, 0x3B, 0x0F}}) {
      vdrive::DriveFaults faults;
      faults.*c.member = sense;
      Drive().SetFaults(faults);
      EXPECT_EQ(In(ReadCd(c.lba, 1, 0xF8), 2352).sense, sense) << c.lba;
      // The others keep their own.
      if (c.member != &vdrive::DriveFaults::runOutSense) {
        EXPECT_EQ(In(ReadCd(300, 1, 0xF8), 2352).sense, kSenseLecUncorrectable);
      }
      if (c.member != &vdrive::DriveFaults::linkSense) {
        EXPECT_EQ(In(ReadCd(302, 1, 0xF8), 2352).sense, kSenseLecUncorrectable);
      }
    }
  }
}

// Under four seconds a track breaks the Orange Book: it is not closed, in simulation neither,
// unless the drive is told to take it.
TEST_F(TrackAtOnceTest, ATrackShorterThanFourSecondsIsNotClosed) {
  for (const bool test : {false, true}) {
    ASSERT_TRUE(Select({1, 4, 8, test}).Good());
    ASSERT_TRUE(WriteBlocks(0, 299, 2048, UserBlock).Good());
    EXPECT_EQ(None(kSyncCache).sense, kSenseCommandSequence) << test;
    EXPECT_EQ(In(kDiscInfo, 100).data[2] & 0x03, 0x00) << test;  // still blank
    EXPECT_EQ(NextWritable(), 0) << test;
  }
  vdrive::DriveFaults faults;
  faults.minTrackBlocks = 0;
  Drive().SetFaults(faults);
  ASSERT_TRUE(WriteBlocks(0, 299, 2048, UserBlock).Good());
  EXPECT_TRUE(None(kSyncCache).Good());
}

TEST_F(TrackAtOnceTest, WritesGoExactlyToTheNextWritableAddress) {
  // Tracks of a few blocks: a drive that closes tracks of any length.
  vdrive::DriveFaults faults;
  faults.minTrackBlocks = 0;
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  EXPECT_EQ(Out(Write10(1, 1), std::vector<uint8_t>(2048)).sense, kSenseInvalidWriteAddress);
  ASSERT_TRUE(WriteBlocks(0, 10, 2048, UserBlock).Good());
  EXPECT_EQ(Out(Write10(11, 1), std::vector<uint8_t>(2048)).sense, kSenseInvalidWriteAddress);
  // Nothing is readable before the track is finished.
  EXPECT_EQ(In(ReadCd(0, 1, 0x10), 2048).sense, kSenseLbaOutOfRange);
  ASSERT_TRUE(None(kSyncCache).Good());
  EXPECT_TRUE(In(ReadCd(0, 1, 0x10), 2048).Good());
  // An audio track after it gets the write parameters' pause as its pregap.
  ASSERT_TRUE(Select({1, 0, 0}).Good());
  EXPECT_EQ(NextWritable(), 12 + 150);
  EXPECT_EQ(In(TrackInfo(0xFF), 100).data[5], 0x00);
}

TEST_F(TrackAtOnceTest, TestWriteRecordsNothing) {
  WriteDataTrack(300, true);
  EXPECT_EQ(NextWritable(), 0);
  ASSERT_TRUE(None(kCloseSession).Good());
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);
  EXPECT_EQ(In(ReadToc(0), 1024).sense, kSenseInvalidFieldInCdb);
}

TEST_F(TrackAtOnceTest, SomeDrivesMoveOnInSimulation) {
  vdrive::DriveFaults faults;
  faults.testWriteAdvances = true;
  Drive().SetFaults(faults);
  WriteDataTrack(300, true);
  EXPECT_EQ(NextWritable(), 300 + 2 + 150);
  WriteDataTrack(300, true);  // at the address the drive gave
  EXPECT_EQ(NextWritable(), 2 * (300 + 2 + 150));
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);  // nothing was recorded
  // Closing the simulated session, or taking the disc out, starts again from the beginning.
  ASSERT_TRUE(None(kCloseSession).Good());
  EXPECT_EQ(NextWritable(), 0);
  WriteDataTrack(300, true);
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 2, 0}).Good());
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 3, 0}).Good());
  None(kTestUnitReady);
  EXPECT_EQ(NextWritable(), 0);
}

TEST_F(TrackAtOnceTest, ImmediateCommandsLeaveTheDriveBusy) {
  vdrive::DriveFaults faults;
  faults.immedBusyCommands = 3;
  Drive().SetFaults(faults);
  const Cdb syncImmed = {0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0};
  const Cdb closeImmed = {0x5B, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 300, 2048, UserBlock).Good());
  ASSERT_TRUE(None(syncImmed).Good());
  // Commands that need the disc wait; the drive itself still answers.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(None(kTestUnitReady).sense, (TSenseInfo{2, 0x04, 0x08})) << i;
    EXPECT_TRUE(In({0x12, 0, 0, 0, 36, 0}).Good());
  }
  EXPECT_TRUE(None(kTestUnitReady).Good());
  EXPECT_EQ(NextWritable(), 452);
  // Closing the session is an operation in progress rather than a long write.
  ASSERT_TRUE(None(closeImmed).Good());
  EXPECT_EQ(In(kDiscInfo, 100).sense, (TSenseInfo{2, 0x04, 0x07}));
  EXPECT_EQ(None(kTestUnitReady).sense, (TSenseInfo{2, 0x04, 0x07}));
  EXPECT_EQ(None(kTestUnitReady).sense, (TSenseInfo{2, 0x04, 0x07}));
  EXPECT_EQ(In(kDiscInfo, 100).data.at(2), 0x0E);

  // A drive busy for a time rather than for some commands.
  faults.immedBusyCommands = 0;
  faults.immedBusyMs = 3600000;
  Drive().SetFaults(faults);
  ASSERT_TRUE(None(syncImmed).Good());  // nothing to write: no long write either
  EXPECT_TRUE(None(kTestUnitReady).Good());
}

TEST_F(TrackAtOnceTest, AClosingWithoutImmedTakesItsTime) {
  vdrive::DriveFaults faults;
  faults.closeMs = 200;
  Drive().SetFaults(faults);
  WriteDataTrack(300);
  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(None(kCloseSession).Good());
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
  EXPECT_TRUE(None(kTestUnitReady).Good());  // and is done when it answers
}

TEST_F(TrackAtOnceTest, ClosingATrackAndTheSessionFailApart) {
  vdrive::DriveFaults faults;
  faults.closeTrackFailure = TSenseInfo{5, 0x72, 0x03};
  Drive().SetFaults(faults);
  const Cdb closeTrack = {0x5B, 0, 0x01, 0, 0, 0, 0, 0, 0, 0};
  WriteDataTrack(300);
  EXPECT_EQ(None(closeTrack).sense, (TSenseInfo{5, 0x72, 0x03}));
  ASSERT_TRUE(None(kCloseSession).Good());
  EXPECT_EQ(In(kDiscInfo, 100).data.at(2), 0x0E);

  faults = {};
  faults.closeSessionFailure = TSenseInfo{3, 0x72, 0x00};
  Close();
  std::string error;
  ASSERT_FALSE(vdrive::BlankDisc(Folder(), 80, error)) << error;
  Open();
  Drive().SetFaults(faults);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 300, 2048, UserBlock).Good());
  ASSERT_TRUE(None(closeTrack).Good());
  EXPECT_EQ(None(kCloseSession).sense, (TSenseInfo{3, 0x72, 0x00}));
  EXPECT_EQ(In(kDiscInfo, 100).data.at(2), 0x05);  // the track is there, the session open
}

TEST_F(TrackAtOnceTest, ClosingAnEmptySessionIsRefused) {
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  EXPECT_EQ(None(kCloseSession).sense, kSenseCommandSequence);
  EXPECT_TRUE(None({0x5B, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}).Good());  // close track: nothing open
}

}  // namespace
}  // namespace kl::test
