// The texts of the sector browsers (the layout's and the disc track browser): shown by the
// windows, printed by the command line, expected by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kl {

inline constexpr std::string_view kBrowserCaption = "Track Browser";
inline constexpr std::string_view kLbaLabel = "LBA";
inline constexpr std::string_view kRefreshButton = "Refresh";
inline constexpr std::string_view kIncButton = "Inc";
inline constexpr std::string_view kDecButton = "Dec";
inline constexpr std::string_view kAutodetectBox = "Autodetect Sector Mode/Scrambling";
inline constexpr std::string_view kImageFilePrefix = "Image File: ";
inline constexpr std::string_view kFilePositionLabel = "File Position:";
inline constexpr std::string_view kDisplayOptionsGroup = "Display Options";
inline constexpr std::string_view kChangeTrackLabel = "Change Track";

inline constexpr std::string_view kSyncBox = "Sync";
inline constexpr std::string_view kHeaderBox = "Header";
inline constexpr std::string_view kSubHeaderBox = "SubHeader";
inline constexpr std::string_view kDataBox = "Data";
inline constexpr std::string_view kEdcEccBox = "EDC/ECC";
inline constexpr std::string_view kSubQBox = "Sub Q Channel";
inline constexpr std::string_view kScrambleBox = "Scramble/Unscramble";

// Titles of the dump's blocks (the sync, header, subheader and data blocks share the boxes'
// texts).
inline constexpr std::string_view kSubQTitle = "Sub Q Channel";
inline constexpr std::string_view kAudioTitle = "CD Digital Audio";
inline constexpr std::string_view kEdcTitle = "EDC";
inline constexpr std::string_view kZeroTitle = "Zero";
inline constexpr std::string_view kEccTitle = "ECC";
inline constexpr std::string_view kSubQSuffix = " (from P-W Channel)";

// The refusal of a sector number that is not a whole number from 0.
inline std::string NotASectorNumber(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid integer value";
}
// A disc sector the drive did not hand over; the sense texts follow.
inline std::string DiscSectorReadFailed(int32_t lba, std::string_view senseHex,
                                        std::string_view senseText) {
  return "Error - Unable to read LBA " + std::to_string(lba) + ": " + std::string(senseHex) + " " +
         std::string(senseText);
}

}  // namespace kl
