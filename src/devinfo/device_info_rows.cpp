/*
 * Turns the fields of a drive record into caption and value pairs for display. The captions of the
 * capability rows stand in one table and their values are built in the same order, so the two are
 * matched by position alone. Rows start as "Nil" and are filled in place, which lets a row keep
 * its former value where the drive gives nothing that can be named.
 */
#include "devinfo/device_info_rows.h"

#include <array>
#include <cstdio>

namespace kl {
namespace {

// The order is a contract with the values array in FillCapabilityRows: moving, adding or removing
// a caption needs the same change there. A list that is too short still compiles and leaves empty
// captions at its end.
constexpr std::array<std::string_view, kCapabilityRowCount> kCapabilityCaptions = {
    "Page Length",
    "Method 2",
    "CD-RW Read",
    "CD-R Read",
    "Test Write",
    "CD-RW Write",
    "CD-R Write",
    "Multi-session",
    "Mode 2 Form 2",
    "Mode 2 Form 1",
    "Digital Port 2",
    "Digital Port 1",
    "Composite",
    "Audio Play",
    "Read Bar Code",
    "UPC",
    "ISRC",
    "C2 Pointers",
    "R-W sub-channel de-interleaved and corrected",
    "R-W sub-channels",
    "CD-DA Stream Accurate",
    "CD-DA Commands Supported",
    "Eject",
    "Loading Mechanism",
    "Prevent Jumper",
    "Lock State",
    "Lock",
    "Software Slot Selection",
    "Supports Disc Present",
    "Separate Channel Mute",
    "Separate  Volume Levels per Channel",
    "Buffer Size",
    "Maximum Read Speed",
    "Number of Volume Levels Supported",
    "BCK Length",
    "LSBF",
    "BCK",
    "RCK",
    "Maximum Write Speed",
};
// Zero-based position of "Loading Mechanism" in the captions above; it must follow that caption if
// rows move.
constexpr int kLoadingMechanismRow = 23;

std::string YesNo(bool value) {
  return value ? "Yes" : "No";
}

// The code is the three bits as text. One that is not listed, such as "011", gives nullptr, which
// the caller takes as "leave the row alone".
const char* LoadingMechanismName(const std::string& code) {
  if (code == "000") return "Caddy";
  if (code == "001") return "Tray";
  if (code == "010") return "Pop-up";
  if (code == "100") return "Changer/Invidual Discs";
  if (code == "101") return "Changer/Cartridge";
  return nullptr;
}

std::string BckLengthText(const std::string& code) {
  if (code == "00") return "32";
  if (code == "01") return "16";
  if (code == "10") return "24";
  if (code == "11") return "24 (I2S)";
  return std::string(kNilValue);
}

}  // namespace

std::vector<DeviceInfoRow> InquiryRows(const TDriveData& drive) {
  // Each method adds its own trailing space, so a recorder with SAO and TAO shows "SAO TAO ". A
  // recorder with none of the three flags gets an empty value, not "Not supported".
  std::string methods;
  if (drive.IsRecorder) {
    if (drive.CanSAO) methods += "SAO ";
    if (drive.CanDAO) methods += "DAO ";
    if (drive.CanTAO) methods += "TAO ";
  } else {
    methods = "Not supported";
  }
  return {
      {"Vendor ID", drive.VendorId},
      {"Product ID", drive.ProductId},
      {"Product Revision Level", drive.ProductRevision},
      {"CD Capabilities Page", drive.CapabilitiesRead ? "Available" : "Not Available"},
      {"Recording Method(s)", methods},
  };
}

std::vector<DeviceInfoRow> EmptyCapabilityRows() {
  std::vector<DeviceInfoRow> rows;
  for (std::string_view caption : kCapabilityCaptions) {
    rows.push_back({std::string(caption), std::string(kNilValue)});
  }
  return rows;
}

void FillCapabilityRows(const TDriveData& drive, std::vector<DeviceInfoRow>& rows) {
  // Rows of another length are made anew, so the assignments by index below stay in range; the
  // former loading mechanism text is then "Nil".
  if (rows.size() != kCapabilityCaptions.size()) rows = EmptyCapabilityRows();
  char pageLength[8];
  // At least two hexadecimal digits: a length of 20 becomes "14h". snprintf cuts whatever would
  // exceed the buffer.
  std::snprintf(pageLength, sizeof pageLength, "%.2Xh", drive.PageLength);
  const char* mechanism = LoadingMechanismName(drive.LoadingMechanism);
  // All values are complete before any row is written, so the loading mechanism entry can still
  // read the row's old text.
  const std::array<std::string, kCapabilityRowCount> values = {
      pageLength,
      YesNo(drive.Method2),
      YesNo(drive.CDRWRead),
      YesNo(drive.CDRRead),
      YesNo(drive.TestWrite),
      YesNo(drive.CDRWWrite),
      YesNo(drive.CDRWrite),
      YesNo(drive.MultiSession),
      YesNo(drive.Mode2Form2),
      YesNo(drive.Mode2Form1),
      YesNo(drive.DigitalPort2),
      YesNo(drive.DigitalPort1),
      YesNo(drive.Composite),
      YesNo(drive.AudioPlay),
      YesNo(drive.ReadBarCode),
      YesNo(drive.UPC),
      YesNo(drive.ISRC),
      YesNo(drive.C2Pointers),
      YesNo(drive.RWDeinterleaved),
      YesNo(drive.RWSupported),
      YesNo(drive.CDDAStreamAccurate),
      YesNo(drive.CDDACommands),
      YesNo(drive.Eject),
      mechanism ? mechanism : rows[kLoadingMechanismRow].value,
      YesNo(drive.PreventJumper),
      YesNo(drive.LockState),
      YesNo(drive.Lock),
      YesNo(drive.SoftwareSlotSelection),
      YesNo(drive.SupportsDiscPresent),
      YesNo(drive.SeparateChannelMute),
      YesNo(drive.SeparateVolumeLevels),
      std::to_string(drive.BufferSize) + "k",
      std::to_string(drive.MaxReadSpeed) + "x",
      std::to_string(drive.VolumeLevels),
      BckLengthText(drive.BCKLength),
      YesNo(drive.LSBF),
      YesNo(drive.BCKF),
      YesNo(drive.RCK),
      std::to_string(drive.MaxWriteSpeed) + "x",
  };
  for (size_t i = 0; i < values.size(); ++i) rows[i].value = values[i];
}

std::vector<DeviceInfoRow> CapabilityRows(const TDriveData& drive) {
  std::vector<DeviceInfoRow> rows = EmptyCapabilityRows();
  FillCapabilityRows(drive, rows);
  return rows;
}

}  // namespace kl
