// Sense as the emulated drive's faults file writes it: "3/0C/09".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "scsi/sense_info.h"

namespace kl::vdrive {

// "3/0C/09" (hexadecimal, as sense is usually written); nothing when the text is not one.
std::optional<TSenseInfo> ParseSense(std::string_view text);
std::string SenseText(TSenseInfo sense);

}  // namespace kl::vdrive
