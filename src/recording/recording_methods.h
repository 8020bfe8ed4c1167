// The recording methods a recorder offers, in the order the recording setup lists them, and the
// text each is shown by.
#pragma once

#include <string_view>
#include <vector>

#include "scsi/drive_data.h"
#include "scsi/recording_method.h"

namespace kl {

inline constexpr std::string_view kMethodSaoText = "Session at Once (SAO)";
inline constexpr std::string_view kMethodDaoText = "Disk at Once (DAO)";
inline constexpr std::string_view kMethodTaoText = "Track at Once (TAO)";
std::string_view RecordingMethodText(RecordingMethod method);

// SAO, DAO, TAO, each only when the recorder accepted it.
std::vector<RecordingMethod> RecordingMethods(const TDriveData& drive);

}  // namespace kl
