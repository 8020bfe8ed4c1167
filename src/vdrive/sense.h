// Sense as the emulated drive's faults file writes it ("3/0C/09"), and the conditions only the
// emulated drive names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scsi/sense_info.h"

namespace kl::vdrive {

// Conditions the drive answers with that the rest of the program has no name for.
inline constexpr TSenseInfo kSenseNoSeekComplete{kSenseKeyMediumError, 0x02, 0x00};
inline constexpr TSenseInfo kSenseLongWriteInProgress{kSenseKeyNotReady, kAscLogicalUnitNotReady,
                                                      0x08};
inline constexpr TSenseInfo kSenseOperationInProgress{kSenseKeyNotReady, kAscLogicalUnitNotReady,
                                                      0x07};
inline constexpr TSenseInfo kSensePowerOnReset{kSenseKeyUnitAttention, kAscResetOccurred, 0x00};
inline constexpr TSenseInfo kSenseFixationLeadIn{kSenseKeyMediumError, 0x72, 0x01};
inline constexpr TSenseInfo kSenseFixationLeadOut{kSenseKeyMediumError, 0x72, 0x02};
inline constexpr TSenseInfo kSensePowerCalibrationError{kSenseKeyMediumError, 0x73, 0x03};

// "3/0C/09" (hexadecimal, as sense is usually written); nothing when the text is not one.
std::optional<TSenseInfo> ParseSense(std::string_view text);
std::string SenseText(TSenseInfo sense);

}  // namespace kl::vdrive
