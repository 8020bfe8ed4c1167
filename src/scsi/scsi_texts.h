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
// A command the drive carried out after retries or correction: the start of its log line.
inline constexpr std::string_view kRecoveredErrorText = "The drive recovered from an error";
inline constexpr std::string_view kSenseHexSuffix = " (all hex)";

// Shown once at start when CD devices exist but none of their SCSI generic nodes can be opened;
// the program then goes on without real drives. `reason` says why, e.g. which group owns them.
inline std::string SgUnavailableText(std::string_view reason) {
  std::string text = "SCSI generic access (/dev/sg*) not available: ";
  text += reason;
  text += ".  SCSI Interface disabled.";
  return text;
}

// Why a drive cannot be claimed when another program has it open or mounted (EBUSY).
inline constexpr std::string_view kDriveInUseText =
    "the drive is in use by another program (a mounted disc or another burning program)";
// Why a drive cannot be claimed when nothing answers at its address.
inline constexpr std::string_view kNoDriveAtAddressText = "no drive at this address";

// Shown when a burn or a copy cannot claim its drive (the drive's list line, and why).
inline std::string DriveNotClaimedText(std::string_view drive, std::string_view reason) {
  std::string text(drive);
  text += ": ";
  text += reason;
  text += ".";
  return text;
}

// Shown at start for a drive that could not be claimed: its write methods were not probed (a
// MODE SELECT would change the parameters of whoever holds it), so it is listed as a reader.
inline std::string DriveNotProbedText(std::string_view drive, std::string_view reason) {
  return DriveNotClaimedText(drive, reason) +
         "  Its write methods were not probed: it is listed as a reader.";
}

// Ends the start-up notice of a CD device whose node could not be used while other drives can.
inline constexpr std::string_view kDriveNotListedText = "  The drive is not listed.";

// Shown at start for a node another program holds exclusively: the drive behind it cannot even
// be asked who it is.
inline std::string SgNodeInUseText(std::string_view path) {
  return DriveNotClaimedText(path, kDriveInUseText) + std::string(kDriveNotListedText);
}

// Shown at start for a CD device whose node will not open beside drives that do (the user is
// not in the group that owns it, most often); `reason` names the node and says why, as
// SgUnavailableText does when no node opens at all.
inline std::string SgNodeUnusableText(std::string_view reason) {
  std::string text(reason);
  text += ".";
  text += kDriveNotListedText;
  return text;
}

// Shown at start when there are CD drives but no SCSI generic nodes at all; their block nodes
// carry the commands instead.
inline constexpr std::string_view kSgModuleMissingText =
    "The sg module is not loaded: the CD drives are reached through /dev/sr* instead.";

// Why a claim failed on a node the user may read but not write: the recorder would refuse
// every write command. `detail` says which group owns the node, when known.
inline std::string SgReadOnlyReason(std::string_view path, std::string_view detail) {
  std::string text(path);
  text += " could only be opened read-only";
  if (!detail.empty()) {
    text += " (";
    text += detail;
    text += ")";
  }
  return text;
}

}  // namespace kl
