// The CD Explorer's and the rippers' own texts: boxes, list captions, status bar panels and log
// lines, each defined once for the window, the command line and the tests.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kl {

// ---- boxes ----
inline constexpr std::string_view kTestUnitReadyFailed = "Test Unit Ready failed";
inline constexpr std::string_view kCdMayBeBlank = "CD may be blank";
// For a list that has rows but none chosen; the next text is for a list without rows.
inline constexpr std::string_view kNoTracksSelected = "No tracks have been selected";
inline constexpr std::string_view kNoTracksToCopy =
    "No tracks are listed in the CD layout to copy!";
// Prefixes end in a space and suffixes begin with one, so the parts join without more spacing. A
// view has to be made a std::string before + joins it to one, as the disc ripper does with
// kCopyingTrackPrefix.
inline constexpr std::string_view kReplaceQuestionPrefix = "Do you wish to replace ";
inline constexpr std::string_view kDeleteRemnantsPrefix = "Do you wish to delete remnants of ";

// ---- the list ----
inline constexpr std::array<std::string_view, 7> kExplorerColumns = {
    "Session",      "Track", "Mode", "Actual MSF", "Start Sector", "Est Size (Sectors)",
    "Est Size (MB)"};

// ---- mode texts of a row ----
inline constexpr std::string_view kRowAudio = "Audio";
inline constexpr std::string_view kRowMode1 = "Mode1";
inline constexpr std::string_view kRowMode2 = "Mode2";
// A row's mode word also goes into the disc ripper's log line and, in capitals, into the cue sheet
// as "UNKNOWN/2352", so a new wording here changes the written file too.
inline constexpr std::string_view kRowUnknown = "Unknown";
inline constexpr std::string_view kRowIdError = "Data (ID Error)";
inline constexpr std::string_view kRowError = "Error";

// ---- status bar panels ----
inline constexpr std::string_view kDiscTypeCdDa = "Disc Type: CD-DA or CD-ROM";
inline constexpr std::string_view kDiscTypeCdI = "Disc Type: CD-I";
inline constexpr std::string_view kDiscTypeXa = "Disc Type: CD-ROM XA";
inline constexpr std::string_view kDiscTypeUnknown = "Disc Type: Unknown";
// Stands with the suffix below around a number, as in "Disc Size: 330000 (Sectors)".
inline constexpr std::string_view kDiscSizePrefix = "Disc Size: ";
inline constexpr std::string_view kDiscSizeSuffix = " (Sectors)";
inline constexpr std::string_view kSessionsPrefix = "Sessions: ";
inline constexpr std::string_view kTracksSelectedSuffix = " Track(s) Selected";
inline constexpr std::string_view kSectorsSuffix = " sectors";
inline constexpr std::string_view kMegabytesSuffix = " MB";

// ---- copy commands ----
// The save prompts: file types and the extension a name without one is given.
inline constexpr std::string_view kTrackCopyFilter =
    "ISO, BIN, PCM and WAV (*.ISO *.BIN *.WAV *.PCM *.iso *.bin *.wav *.pcm)";
// Held without its dot, like kDiscCopySuffix.
inline constexpr std::string_view kTrackCopySuffix = "iso";
// Both cases are listed because patterns may be matched case-sensitively. Only the sheet is asked
// for; the BIN's name is derived from it, "disc.cue" giving "disc.bin".
inline constexpr std::string_view kDiscCopyFilter = "bin/cue (*.CUE *.cue)";
inline constexpr std::string_view kDiscCopySuffix = "cue";
inline constexpr std::string_view kCopyingTracksCaption = "[Copying Tracks]";
inline constexpr std::string_view kCopyingDiscCaption = "[Copying Disc]";
inline constexpr std::string_view kUnableToChangeSpeed = "Unable to change reading speed";
inline constexpr std::string_view kReadingSpeedSetPrefix = "Reading speed set to ";
inline constexpr std::string_view kCopyFailed = "Copy failed";
// Kept apart from failure, as the disc ripper does not mark a cancelled row as failed.
inline constexpr std::string_view kCopyCancelled = "Copy cancelled";
inline constexpr std::string_view kCopySuccessful = "Copy successful";
inline constexpr std::string_view kDiscCopyCancelled = "Disc copy cancelled";
inline constexpr std::string_view kDiscCopyFailed = "Disc copy failed";
inline constexpr std::string_view kDiscCopySuccessful = "Disc copy successful";

// ---- track ripper ----
inline constexpr std::string_view kEotDetected = "EOT detected";
inline constexpr std::string_view kSubReadFailed = "SubRead failed; Track read operation aborted";
inline constexpr std::string_view kTrackReadRecovered = "Track read operation recovered";
inline constexpr std::string_view kSavingTrackImagePrefix = "Saving Track ";
inline constexpr std::string_view kSavingTrackImageSuffix = " Image";

// ---- disc ripper ----
inline constexpr std::string_view kCopyingTrackPrefix = "Copying Track ";

// A cue sheet name whose BIN name is the cue sheet itself ("disc.bin" chosen as the sheet).
inline std::string SameCueAndBinText(const std::string& binName) {
  // Replacing the extension of "disc.bin" with ".bin" gives the same name back, so sheet and image
  // would claim one file.
  return "The cue sheet cannot be named like its BIN file " + binName;
}
// For a failure with no system reason to show; UnableToCreateText adds one.
inline std::string CueCreateFailedText(const std::string& cueName) {
  return "Unable to create " + cueName;
}
inline std::string UnableToCreateText(const std::string& fileName, const std::string& reason) {
  return "Unable to create " + fileName + ": " + reason;
}
inline std::string PartialCopyKeptText(const std::string& fileName) {
  return "The partial copy is kept as " + fileName;
}
// The reason has to be fetched right after the failed call, before another one changes errno; the
// disc ripper passes ErrnoText() straight in. The result reads like "Unable to write disc.bin: No
// space left on device".
inline std::string UnableToWriteText(const std::string& fileName, const std::string& reason) {
  return "Unable to write " + fileName + ": " + reason;
}

}  // namespace kl
