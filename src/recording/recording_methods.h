// The recording methods a recorder offers, in the order the recording setup lists them.
#pragma once

#include <string_view>
#include <vector>

#include "scsi/drive_data.h"

namespace kl {

// One entry of the method list; the code is ModeSelect10's write method.
struct TRecordingMethodEntry {
  int code = 0;
  std::string_view text;
};
inline constexpr std::string_view kMethodSaoText = "Session at Once (SAO)";
inline constexpr std::string_view kMethodDaoText = "Disk at Once (DAO)";
inline constexpr std::string_view kMethodTaoText = "Track at Once (TAO)";
// SAO, DAO, TAO, each only when the recorder accepted it.
std::vector<TRecordingMethodEntry> RecordingMethods(const TDriveData& drive);

}  // namespace kl
