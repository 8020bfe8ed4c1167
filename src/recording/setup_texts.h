// The boxes and log lines of starting a recording, whether the Drive Selector's OK or the
// command line's burn starts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scsi/sense_texts.h"

namespace kl {

inline constexpr std::string_view kNoRecordersBox = "There are no detected recording devices!";
// A drive asked again when chosen (the scan could not claim it) that writes nothing.
inline std::string NotARecorderText(std::string_view address) {
  return "The drive at " + std::string(address) + " is not a recorder.";
}
inline constexpr std::string_view kNoRecordingMethodBox =
    "Cannot burn: the recorder offers no recording method.";
inline constexpr std::string_view kTestUnitReadyFailedBox =
    "Test Unit Ready failed - Please make sure CD is in drive";
inline constexpr std::string_view kOperationTestBurning = "[Test Burning]";
inline constexpr std::string_view kOperationBurning = "[Burning]";
inline constexpr std::string_view kOperationDebug = "[Debug]";
inline constexpr std::string_view kLogRecordingDevice = "Recording Device is ";
inline constexpr std::string_view kLogCacheEnabled = "Software cache is enabled";
inline constexpr std::string_view kLogCacheDisabled = "Software cache is disabled";
inline constexpr std::string_view kLogSpeedNotSet =
    "Unable to set recording speed - Continuing at current setting";

// A power calibration the recorder could not do: it records with its own power all the same.
inline std::string OpcFailedLine(const TSenseInfo& sense) {
  return "Power calibration (OPC) failed: " + SenseHexText(sense) + " " +
         std::string(SenseDescription(sense)) + " - Continuing";
}

// A track whose mode gives the recorder no block type to write it in.
inline std::string TrackModeNotWrittenBox(size_t trackNumber, std::string_view modeWord) {
  return "Cannot burn: track " + std::to_string(trackNumber) + " is of mode " +
         (modeWord.empty() ? std::string("(none)") : std::string(modeWord)) +
         ", which no recorder writes.";
}

// The warning of a recorder with less than 512 KiB of buffer.
inline std::string SmallBufferWarning(uint16_t bufferKiB) {
  return "Kestralune has detected that your CDR has a critically small amount of hardware write "
         "cache (" +
         std::to_string(bufferKiB) +
         "k).  It is absolutely imperative that you close all other unnecessary applications at "
         "this time.  Press OK to proceed with the burn.";
}

}  // namespace kl
