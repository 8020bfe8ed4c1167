// Identity, mode pages, MODE SELECT validation, speeds, and the tray.
#include <algorithm>
#include <fstream>

#include "scsi/drive_data.h"
#include "scsi/mmc_commands.h"
#include "support/fake_clock.h"
#include "vdrive/mode_pages.h"
#include "vdrive_support.h"

namespace kl::test {
namespace {

class DriveControlTest : public DriveFixture {};

TEST_F(DriveControlTest, InquiryIdentifiesACdDevice) {
  const Answer answer = In({0x12, 0, 0, 0, 36, 0}, 36);
  ASSERT_TRUE(answer.Good());
  ASSERT_EQ(answer.data.size(), 36u);
  EXPECT_EQ(answer.data[0], 0x05);
  EXPECT_EQ(answer.data[1], 0x80);
  EXPECT_EQ(answer.data[4], 0x1F);
  EXPECT_EQ(std::string(answer.data.begin() + 8, answer.data.begin() + 32),
            "KESTRAL Virtual CD-R    ");
  // A short allocation truncates; EVPD is not offered; nothing answers at LUN 1's place.
  EXPECT_EQ(In({0x12, 0, 0, 0, 5, 0}).data.size(), 5u);
  EXPECT_EQ(In({0x12, 1, 0x80, 0, 36, 0}).sense, kSenseInvalidFieldInCdb);
  ScsiRequest request;
  request.target = 1;
  request.cdb[0] = 0x12;
  adapter_->Execute(request);
  EXPECT_EQ(request.status, kSrbStatusNoDevice);
}

TEST_F(DriveControlTest, PagesCanBeFoundByTheirCodeByte) {
  // Hosts find a page by the first byte equal to its code, header included.
  for (const uint8_t control : {0x00, 0x80}) {
    for (const uint8_t code : {0x05, 0x2A}) {
      const Answer answer = In(ModeSense(control | code), 255);
      ASSERT_TRUE(answer.Good());
      const auto found = std::find(answer.data.begin(), answer.data.end(), code);
      EXPECT_EQ(found - answer.data.begin(), 8) << int(control) << " " << int(code);
      EXPECT_EQ(LoadBe16(&answer.data[0]) + 2u, answer.data.size());
    }
  }
  const Answer writeParameters = In(ModeSense(0x05), 255);
  EXPECT_EQ(
      std::vector<uint8_t>(writeParameters.data.begin() + 8, writeParameters.data.begin() + 16),
      (std::vector<uint8_t>{0x05, 0x32, 0x01, 0x04, 0x08, 0x07, 0x00, 0x00}));
  const Answer capabilities = In(ModeSense(0x2A), 255);
  const std::vector<uint8_t> page(capabilities.data.begin() + 8, capabilities.data.end());
  EXPECT_EQ(page[1], 0x32);         // five write speed descriptors
  EXPECT_EQ(page[3] & 0x05, 0x05);  // CD-R write, test write
  EXPECT_EQ(LoadBe16(&page[12]), 2048);
  EXPECT_EQ(LoadBe16(&page[18]), 9173);
  EXPECT_EQ(In(ModeSense(0xC5)).sense, (TSenseInfo{5, 0x39, 0}));
  EXPECT_EQ(In(ModeSense(0x0E)).sense, kSenseInvalidFieldInCdb);
}

TEST_F(DriveControlTest, ModeSelectKeepsTheLastAcceptedPage) {
  struct Case {
    const char* what;
    WriteParameters parameters;
    TSenseInfo sense;
  };
  const Case cases[] = {
      {"SAO", {2, 0, 0, true}, kSenseNone},
      {"RAW with 2368-byte blocks", {3, 0, 1, true}, kSenseNone},
      {"TAO audio", {1, 0, 0}, kSenseNone},
      {"TAO Mode 2 mixed", {1, 4, 13}, kSenseNone},
      {"packet writing", {0, 4, 8}, kSenseInvalidFieldInList},
      {"RAW with 2448-byte blocks of raw P-W", {3, 0, 3, true}, kSenseNone},
      {"RAW with 2352-byte blocks", {3, 0, 0}, kSenseInvalidFieldInList},
      {"RAW with packed P-W", {3, 0, 2}, kSenseInvalidFieldInList},
      {"TAO with a raw block type", {1, 4, 1}, kSenseInvalidFieldInList},
      {"TAO data mode with audio blocks", {1, 4, 0}, kSenseInvalidFieldInList},
      {"TAO audio mode with Mode 1 blocks", {1, 0, 8}, kSenseInvalidFieldInList},
      {"reserved multi-session field", {1, 4, 8, false, 2}, kSenseInvalidFieldInList},
      {"unknown session format", {1, 4, 8, false, 0, 0x30}, kSenseInvalidFieldInList},
  };
  for (const Case& c : cases) {
    const Answer answer = Select(c.parameters);
    EXPECT_EQ(answer.sense, c.sense) << c.what;
    const Answer page = In(ModeSense(0x05), 255);
    if (c.sense == kSenseNone) {
      EXPECT_EQ(page.data[8 + 2] & 0x0F, c.parameters.writeType) << c.what;
    } else {
      EXPECT_NE(page.data[8 + 4], c.parameters.blockType) << c.what << ": page changed";
    }
  }
  // PF clear; a list too short for the page; a block descriptor.
  EXPECT_EQ(Out({0x55, 0, 0, 0, 0, 0, 0, 0, 60, 0}, WriteParameterList({})).sense,
            kSenseInvalidFieldInCdb);
  EXPECT_EQ(Out({0x55, 0x10, 0, 0, 0, 0, 0, 0, 40, 0}, WriteParameterList({})).sense,
            (TSenseInfo{5, 0x1A, 0}));
  std::vector<uint8_t> withDescriptor = WriteParameterList({});
  withDescriptor[7] = 8;
  EXPECT_EQ(Out({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, withDescriptor).sense,
            kSenseInvalidFieldInList);
  // The host hands over 155 bytes for a 60-byte list: the CDB's length counts.
  std::vector<uint8_t> longBuffer = WriteParameterList({2, 0, 0});
  longBuffer.resize(155, 0xEE);
  const Answer taken = Out({0x55, 0x10, 0, 0, 0, 0, 0, 0, 60, 0}, longBuffer);
  EXPECT_TRUE(taken.Good());
  EXPECT_EQ(taken.transferred, 60u);
}

TEST_F(DriveControlTest, OnlyTheAllowedWriteMethodsAreAccepted) {
  vdrive::DriveFaults faults;
  faults.writeMethods = vdrive::kMethodTao;
  Drive().SetFaults(faults);
  EXPECT_EQ(Select({2, 0, 0}).sense, kSenseInvalidFieldInList);
  EXPECT_EQ(Select({3, 0, 1}).sense, kSenseInvalidFieldInList);
  EXPECT_EQ(Select({1, 0, 0}).sense, kSenseNone);
  faults.writeMethods = 0;
  faults.bufferKiB = 256;
  Drive().SetFaults(faults);
  const Answer capabilities = In(ModeSense(0x2A), 255);
  EXPECT_EQ(capabilities.data[8 + 3], 0x00);  // a reader
  EXPECT_EQ(LoadBe16(&capabilities.data[8 + 12]), 256);
}

TEST_F(DriveControlTest, SpeedsRoundDownToOnesTheDriveHas) {
  struct Case {
    uint16_t requested;
    uint16_t set;
  };
  for (const Case c : {Case{0xFFFF, 9173}, Case{9000, 8467}, Case{5645, 5645}, Case{176, 2822}}) {
    ASSERT_TRUE(None({0xBB, 0, 0xFF, 0xFF, static_cast<uint8_t>(c.requested >> 8),
                      static_cast<uint8_t>(c.requested), 0, 0, 0, 0, 0, 0})
                    .Good());
    const Answer page = In(ModeSense(0x2A), 255);
    EXPECT_EQ(LoadBe16(&page.data[8 + 20]), c.set) << c.requested;
    EXPECT_EQ(LoadBe16(&page.data[8 + 28]), c.set) << c.requested;
  }
}

// The speed the program's list sends for a factor the drive reports gets that factor: a drive
// takes the fastest of its speeds not above the one asked, and 52 × 176 kB/s would be 48×.
TEST_F(DriveControlTest, TheProgramsSpeedForAFactorSelectsThatFactor) {
  // 52×, 48×, 40×: the drive's speeds that head the program's list as themselves.
  for (const uint16_t drives : {vdrive::kSpeeds[0], vdrive::kSpeeds[1], vdrive::kSpeeds[2]}) {
    TSpeedList list;
    FillSpeedList(SpeedFactor(drives), list);
    ASSERT_GE(list.size(), 2u);
    const uint16_t asked = list[1].kbPerSecond;
    ASSERT_TRUE(None({0xBB, 0, 0xFF, 0xFF, static_cast<uint8_t>(asked >> 8),
                      static_cast<uint8_t>(asked), 0, 0, 0, 0, 0, 0})
                    .Good());
    const Answer page = In(ModeSense(0x2A), 255);
    EXPECT_EQ(LoadBe16(&page.data[8 + 28]), drives) << list[1].text << " sent as " << asked;
  }
}

TEST_F(DriveControlTest, EjectTakesTheDiscAwayUntilItIsLoaded) {
  EXPECT_TRUE(None(kTestUnitReady).Good());
  // The host's TUR carries a data-in buffer, START STOP a data-out one; neither moves data.
  EXPECT_TRUE(In(kTestUnitReady, 16).Good());
  EXPECT_TRUE(Out({0x1E, 0, 0, 0, 1, 0}, std::vector<uint8_t>(100)).Good());  // prevent
  EXPECT_EQ(Out({0x1B, 0, 0, 0, 2, 0}, std::vector<uint8_t>(100)).sense, (TSenseInfo{5, 0x53, 2}));
  EXPECT_TRUE(None({0x1E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());  // allow, in 12 bytes
  EXPECT_TRUE(None({0x1B, 0, 0, 0, 2, 0}).Good());
  EXPECT_EQ(None(kTestUnitReady).sense, kSenseNoDiscTrayOpen);
  EXPECT_EQ(In(kDiscInfo).sense, kSenseNoDiscTrayOpen);
  EXPECT_TRUE(In(ModeSense(0x2A)).Good());  // the drive itself still answers
  EXPECT_TRUE(None({0x1B, 0, 0, 0, 3, 0}).Good());
  EXPECT_EQ(None(kTestUnitReady).sense, kSenseBecomingReady);
  EXPECT_TRUE(None(kTestUnitReady).Good());
}

TEST_F(DriveControlTest, LoadingAnEmptiedFolderFindsNoDisc) {
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 2, 0}).Good());
  std::filesystem::remove(Folder() / "disc.txt");
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 3, 0}).Good());
  EXPECT_EQ(None(kTestUnitReady).sense, kSenseNoDiscTrayClosed);
}

TEST_F(DriveControlTest, NotReadyFaultsHoldBackDiscCommandsOnly) {
  vdrive::DriveFaults faults;
  faults.notReadyCommands = 2;
  Drive().SetFaults(faults);
  EXPECT_TRUE(In({0x12, 0, 0, 0, 36, 0}).Good());
  EXPECT_EQ(None(kTestUnitReady).sense, kSenseBecomingReady);
  EXPECT_EQ(In(kDiscInfo).sense, kSenseBecomingReady);
  EXPECT_TRUE(None(kTestUnitReady).Good());
  faults.notReadyCommands = 0;
  faults.notReadyMs = 60000;
  Drive().SetFaults(faults);
  EXPECT_EQ(None(kTestUnitReady).sense, kSenseBecomingReady);
}

// Ways drives differ in their answers to mode pages and calibration: defaults refused, write
// parameters refused without a disc, OPC failing; each setting against the common answer.
TEST_F(DriveControlTest, ModePagesAndCalibrationAnswerAsTheSettingsSay) {
  const Cdb opc = {0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
  const Cdb eject = {0x1B, 0, 0, 0, 2, 0};
  EXPECT_TRUE(In(ModeSense(0x80 | 0x2A), 255).Good());
  EXPECT_TRUE(None(opc).Good());
  ASSERT_TRUE(None(eject).Good());
  EXPECT_EQ(Select({1, 4, 8}).sense, kSenseNoDisc);
  EXPECT_TRUE(In(ModeSense(0x2A), 255).Good());  // the page itself needs no disc

  vdrive::DriveFaults faults;
  faults.modeSenseDefaultsRefused = true;
  faults.modeSelectWithoutDisc = true;
  faults.opcFailure = TSenseInfo{5, 0x20, 0x00};
  Drive().SetFaults(faults);
  EXPECT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 3, 0}).Good());
  ASSERT_EQ(None(kTestUnitReady).sense, kSenseBecomingReady);  // spinning up after the load
  for (const uint8_t code : {0x05, 0x2A, 0x3F}) {
    EXPECT_EQ(In(ModeSense(0x80 | code), 255).sense, kSenseInvalidFieldInCdb) << int{code};
    EXPECT_TRUE(In(ModeSense(code), 255).Good()) << int{code};
  }
  EXPECT_EQ(None(opc).sense, (TSenseInfo{5, 0x20, 0x00}));
}

TEST_F(DriveControlTest, ADriveStartedWithItsTrayOpenHasNoDiscUntilLoaded) {
  Close();
  std::filesystem::create_directories(Folder());
  std::ofstream(Folder() / "faults.txt") << "tray-at-start open\n";
  Open();
  EXPECT_EQ(None(kTestUnitReady).sense, kSenseNoDiscTrayOpen);
  EXPECT_TRUE(In({0x12, 0, 0, 0, 36, 0}, 36).Good());
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 3, 0}).Good());
  EXPECT_EQ(None(kTestUnitReady).sense, kSenseBecomingReady);
  EXPECT_TRUE(None(kTestUnitReady).Good());
}

// The program's wait for a drive that is not ready yet, against the drive's own answers: the
// condition the drive names is the one the SCSI layer waits on, and a missing disc is not.
TEST_F(DriveControlTest, TheProgramWaitsWhileTheDriveBecomesReadyButNotForAMissingDisc) {
  vdrive::DriveFaults faults;
  faults.notReadyCommands = 2;
  Drive().SetFaults(faults);
  FakeClock clock;
  const ScsiContext scsi{*adapter_, clock};
  const ScsiResult waited = TestUnitReady(scsi, 0, 0);
  EXPECT_TRUE(waited.ok());
  EXPECT_TRUE(waited.notices.empty());
  EXPECT_EQ(clock.NowMs(), 2 * kBusyWaitMs);

  ASSERT_TRUE(None({0x1B, 0, 0, 0, 2, 0}).Good());
  clock.Reset();
  const ScsiResult noDisc = TestUnitReady(scsi, 0, 0);
  EXPECT_EQ(noDisc.sense, kSenseNoDiscTrayOpen);
  EXPECT_EQ(clock.NowMs(), 3 * kAttemptPauseMs);  // three attempts, no busy waits
  EXPECT_TRUE(noDisc.notices.empty());
}

TEST_F(DriveControlTest, UnknownCommandsAndMisdirectedDataAreRefused) {
  EXPECT_EQ(None({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}).sense, kSenseInvalidOpcode);
  // A data-in command whose request carries no buffer cannot be carried out.
  const Answer noBuffer = None(kDiscInfo);
  EXPECT_EQ(noBuffer.status, kSrbStatusError);
  EXPECT_EQ(noBuffer.sense, kSenseNone);
}

}  // namespace
}  // namespace kl::test
