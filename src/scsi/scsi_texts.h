// The device layer's own message texts, one definition each.
#pragma once

#include <string>
#include <string_view>

namespace kl {

inline constexpr std::string_view kOperationTimedOutText = "Operation has timed out";
inline constexpr std::string_view kIllegalStartStopText =
    "Illegal Use of Start/Stop Unit Command - Please notify Oru";
inline constexpr std::string_view kModeSenseBufferWarningText =
    "Warning!  Mode Sense input buffer exceeds 255 bytes";
inline constexpr std::string_view kLegacyReadTocText =
    "PMA or ATIP Read TOC command not supported on legacy devices";
inline constexpr std::string_view kUnknownSenseText = "Unknown Error";
inline constexpr std::string_view kSenseHexSuffix = " (all hex)";

// Shown once at start when CD devices exist but none of their SCSI generic nodes can be opened;
// the program then goes on without real drives. `reason` says why, e.g. which group owns them.
inline std::string SgUnavailableText(std::string_view reason) {
  std::string text = "SCSI generic access (/dev/sg*) not available: ";
  text += reason;
  text += ".  SCSI Interface disabled.";
  return text;
}

}  // namespace kl
