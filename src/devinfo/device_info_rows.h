// The rows of the device information: a drive's inquiry identification and recording methods,
// and the 39 fields of its CD capabilities page, as (caption, value) pairs. The window and the
// command line show exactly these.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scsi/drive_data.h"

namespace kl {

struct DeviceInfoRow {
  std::string caption;
  std::string value;
  friend bool operator==(const DeviceInfoRow&, const DeviceInfoRow&) = default;
};

// What a row shows before any drive has filled it.
inline constexpr std::string_view kNilValue = "Nil";
inline constexpr int kInquiryRowCount = 5;
inline constexpr int kCapabilityRowCount = 39;

// The five inquiry rows of a drive.
std::vector<DeviceInfoRow> InquiryRows(const TDriveData& drive);

// The 39 capability rows, each holding "Nil".
std::vector<DeviceInfoRow> EmptyCapabilityRows();
// Fills the capability rows (as made by EmptyCapabilityRows) from the drive. A loading
// mechanism code without a name leaves that row as it was.
void FillCapabilityRows(const TDriveData& drive, std::vector<DeviceInfoRow>& rows);
// EmptyCapabilityRows filled from the drive.
std::vector<DeviceInfoRow> CapabilityRows(const TDriveData& drive);

}  // namespace kl
