/*
 * Checks how a drive's data turns into caption and value rows for display. Inquiry rows and
 * capability rows are built from a TDriveData filled in by hand, so no drive or window is
 * involved. The tests address rows by index, which makes row order part of what is checked, and
 * compare texts exactly. The last test refills one existing list instead of building a new one,
 * because what a row held before can then matter.
 */
#include "devinfo/device_info_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kl {
namespace {

using ::testing::ElementsAre;

TEST(DeviceInfoRows, InquiryRowsOfARecorderAndOfAReader) {
  TDriveData drive;
  drive.VendorId = "PLEXTOR";
  drive.ProductId = "CD-R PX-W4824A";
  drive.ProductRevision = "1.04";
  drive.CapabilitiesRead = true;
  drive.IsRecorder = drive.CanSAO = drive.CanDAO = drive.CanTAO = true;
  // Each recording method adds its name plus a space, so the joined text ends in a space that the
  // comparison includes.
  EXPECT_THAT(InquiryRows(drive),
              ElementsAre(DeviceInfoRow{"Vendor ID", "PLEXTOR"},
                          DeviceInfoRow{"Product ID", "CD-R PX-W4824A"},
                          DeviceInfoRow{"Product Revision Level", "1.04"},
                          DeviceInfoRow{"CD Capabilities Page", "Available"},
                          DeviceInfoRow{"Recording Method(s)", "SAO DAO TAO "}));

  drive.CanSAO = drive.CanDAO = false;
  EXPECT_EQ(InquiryRows(drive)[4].value, "TAO ");
  // CanTAO is still true here, so "Not supported" shows that the method flags alone don't decide
  // this row.
  drive.IsRecorder = false;
  drive.CapabilitiesRead = false;
  EXPECT_EQ(InquiryRows(drive)[4].value, "Not supported");
  EXPECT_EQ(InquiryRows(drive)[3].value, "Not Available");
}

// Spot-checks positions across the list: 32 yes/no flags and 7 rows with other values make up the
// 39.
TEST(DeviceInfoRows, CapabilityRows) {
  TDriveData drive;
  // The page length is shown in hexadecimal: 0x12 gives "12h", not "18".
  drive.PageLength = 0x12;
  drive.Method2 = true;
  drive.CDRRead = true;
  drive.SeparateVolumeLevels = true;
  drive.LoadingMechanism = "001";
  drive.BufferSize = 2048;
  drive.MaxReadSpeed = 48;
  drive.VolumeLevels = 256;
  // Code "11" is checked here; the other three length codes are in CodeTables.
  drive.BCKLength = "11";
  drive.BCKF = true;
  // An unknown speed gets no wording of its own: the constant is printed like any other speed, as
  // "65535x".
  drive.MaxWriteSpeed = kSpeedUnknown;
  const std::vector<DeviceInfoRow> rows = CapabilityRows(drive);
  ASSERT_EQ(rows.size(), 39u);
  EXPECT_EQ(rows[0], (DeviceInfoRow{"Page Length", "12h"}));
  EXPECT_EQ(rows[1], (DeviceInfoRow{"Method 2", "Yes"}));
  EXPECT_EQ(rows[2], (DeviceInfoRow{"CD-RW Read", "No"}));
  EXPECT_EQ(rows[3], (DeviceInfoRow{"CD-R Read", "Yes"}));
  EXPECT_EQ(rows[18].caption, "R-W sub-channel de-interleaved and corrected");
  EXPECT_EQ(rows[23], (DeviceInfoRow{"Loading Mechanism", "Tray"}));
  EXPECT_EQ(rows[30], (DeviceInfoRow{"Separate  Volume Levels per Channel", "Yes"}));
  EXPECT_EQ(rows[31], (DeviceInfoRow{"Buffer Size", "2048k"}));
  EXPECT_EQ(rows[32], (DeviceInfoRow{"Maximum Read Speed", "48x"}));
  EXPECT_EQ(rows[33], (DeviceInfoRow{"Number of Volume Levels Supported", "256"}));
  EXPECT_EQ(rows[34], (DeviceInfoRow{"BCK Length", "24 (I2S)"}));
  EXPECT_EQ(rows[35], (DeviceInfoRow{"LSBF", "No"}));
  EXPECT_EQ(rows[36], (DeviceInfoRow{"BCK", "Yes"}));
  EXPECT_EQ(rows[37], (DeviceInfoRow{"RCK", "No"}));
  EXPECT_EQ(rows[38], (DeviceInfoRow{"Maximum Write Speed", "65535x"}));
}

// Guards against a flag wired to the wrong row, to two rows or to none. A new flag row needs an
// entry in this table to be covered.
TEST(DeviceInfoRows, EachFlagShowsInItsOwnRow) {
  using D = TDriveData;
  struct Case {
    // A pointer to member lets one loop set a different flag of the drive in each case.
    bool TDriveData::*field;
    const char* caption;
  };
  const Case cases[] = {
      {&D::Method2, "Method 2"},
      {&D::CDRWRead, "CD-RW Read"},
      {&D::CDRRead, "CD-R Read"},
      {&D::TestWrite, "Test Write"},
      {&D::CDRWWrite, "CD-RW Write"},
      {&D::CDRWrite, "CD-R Write"},
      {&D::MultiSession, "Multi-session"},
      {&D::Mode2Form2, "Mode 2 Form 2"},
      {&D::Mode2Form1, "Mode 2 Form 1"},
      {&D::DigitalPort2, "Digital Port 2"},
      {&D::DigitalPort1, "Digital Port 1"},
      {&D::Composite, "Composite"},
      {&D::AudioPlay, "Audio Play"},
      {&D::ReadBarCode, "Read Bar Code"},
      {&D::UPC, "UPC"},
      {&D::ISRC, "ISRC"},
      {&D::C2Pointers, "C2 Pointers"},
      {&D::RWDeinterleaved, "R-W sub-channel de-interleaved and corrected"},
      {&D::RWSupported, "R-W sub-channels"},
      {&D::CDDAStreamAccurate, "CD-DA Stream Accurate"},
      {&D::CDDACommands, "CD-DA Commands Supported"},
      {&D::Eject, "Eject"},
      {&D::PreventJumper, "Prevent Jumper"},
      {&D::LockState, "Lock State"},
      {&D::Lock, "Lock"},
      {&D::SoftwareSlotSelection, "Software Slot Selection"},
      {&D::SupportsDiscPresent, "Supports Disc Present"},
      {&D::SeparateChannelMute, "Separate Channel Mute"},
      {&D::SeparateVolumeLevels, "Separate  Volume Levels per Channel"},
      {&D::LSBF, "LSBF"},
      {&D::BCKF, "BCK"},
      {&D::RCK, "RCK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // A fresh drive for each case leaves the other flags at their defaults, so a single "Yes" is
    // expected.
    TDriveData drive;
    drive.*c.field = true;
    const std::vector<DeviceInfoRow> rows = CapabilityRows(drive);
    int yes = 0;
    for (const DeviceInfoRow& row : rows) {
      if (row.value == "Yes") {
        ++yes;
        EXPECT_EQ(row.caption, c.caption);
      }
    }
    // The caption check above passes when no row says "Yes", so the count is needed to catch a
    // flag that shows nowhere.
    EXPECT_EQ(yes, 1);
  }
}

TEST(DeviceInfoRows, CodeTables) {
  struct Case {
    const char* code;
    const char* text;
  };
  TDriveData drive;
  for (const Case& c : {Case{"000", "Caddy"}, Case{"001", "Tray"}, Case{"010", "Pop-up"},
                        Case{"100", "Changer/Invidual Discs"}, Case{"101", "Changer/Cartridge"}}) {
    drive.LoadingMechanism = c.code;
    EXPECT_EQ(CapabilityRows(drive)[23].value, c.text);
  }
  for (const Case& c : {Case{"00", "32"}, Case{"01", "16"}, Case{"10", "24"}}) {
    drive.BCKLength = c.code;
    EXPECT_EQ(CapabilityRows(drive)[34].value, c.text);
  }
}

// Filling works in place: a loading mechanism code without a name leaves the row's text as it was,
// whether that is the initial "Nil" or an earlier drive's text.
TEST(DeviceInfoRows, AnUnnamedLoadingMechanismKeepsTheRowsText) {
  std::vector<DeviceInfoRow> rows = EmptyCapabilityRows();
  EXPECT_EQ(rows[23], (DeviceInfoRow{"Loading Mechanism", "Nil"}));
  TDriveData drive;
  drive.LoadingMechanism = "011";
  FillCapabilityRows(drive, rows);
  EXPECT_EQ(rows[23].value, "Nil");
  drive.LoadingMechanism = "010";
  FillCapabilityRows(drive, rows);
  drive.LoadingMechanism = "111";
  // The changed buffer size proves that the last fill still updates other rows when the mechanism
  // row is left alone.
  drive.BufferSize = 128;
  FillCapabilityRows(drive, rows);
  EXPECT_EQ(rows[23].value, "Pop-up");  // the previous drive's text stays
  EXPECT_EQ(rows[31].value, "128k");
}

}  // namespace
}  // namespace kl
