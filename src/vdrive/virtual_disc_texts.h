// The texts of the virtual disc's operations, shared by the command line and the window.
#pragma once

#include <string>
#include <string_view>

namespace kl {

// For 80 minutes this gives "A blank 80-minute CD-R is in " and the folder.
inline std::string BlankedText(const std::string& dir, int minutes) {
  return "A blank " + std::to_string(minutes) + "-minute CD-R is in " + dir;
}

// VirtualDisc::Insert passes the lead-out address as `sectors`, so the number covers the disc from
// block 0 up to its lead-out.
inline std::string PressedText(const std::string& dir, int tracks, long long sectors) {
  return "Pressed a disc of " + std::to_string(tracks) + " track(s), " + std::to_string(sectors) +
         " sectors, into " + dir;
}

// Names all three files, since the user chose only the cue sheet and the other two are written
// beside it.
inline std::string ExportedText(int tracks, long long sectors, const std::string& cue,
                                const std::string& bin, const std::string& sub) {
  return "Exported " + std::to_string(tracks) + " track(s), " + std::to_string(sectors) +
         " sectors, to " + cue + ", " + bin + " and " + sub;
}

// `why` goes inside the brackets, so it should be a phrase without a full stop. It is copied into
// a std::string because a string_view cannot simply be added to one with +.
inline std::string TrayNotOpenedText(std::string_view why) {
  return "The virtual drive's tray did not open (" + std::string(why) +
         "): is a recording or copy using it?";
}

// Used only when the change itself succeeded; otherwise the text of the failed change is shown.
inline std::string TrayNotClosedText(std::string_view why) {
  return "The virtual drive's tray did not close again (" + std::string(why) + ").";
}

// Shown when the folder has no description file. The 80 minutes must match the size Tray::Start
// passes when it opens the folder.
inline constexpr std::string_view kNoDiscYetText =
    "No disc yet: a blank 80-minute CD-R goes in on first use.";
// Describe returns this alone, without tracks or size.
inline constexpr std::string_view kSpoiltDiscText =
    "A spoilt CD-R: a recording stopped half-way, nothing on it can be read or written.";

// The Virtual Disc window.
inline constexpr std::string_view kVirtualDiscTitle = "Virtual Disc";
inline constexpr std::string_view kVirtualDiscMenuItem = "Virtual Disc...";
inline constexpr std::string_view kVirtualDriveGroup = "Virtual drive";
inline constexpr std::string_view kInTheDriveGroup = "In the drive";
inline constexpr std::string_view kInsertBlankCaption = "Insert Blank CD-R";
// Only the label: the number of minutes is stored separately with the combo box item.
inline constexpr std::string_view kMinutes74Caption = "74 minutes";
inline constexpr std::string_view kMinutes80Caption = "80 minutes";
inline constexpr std::string_view kInsertImageCaption = "Insert Image...";
inline constexpr std::string_view kExportCaption = "Export as BIN/CUE...";
inline constexpr std::string_view kOpenFolderCaption = "Open Folder";
inline constexpr std::string_view kCloseCaption = "Close";
inline constexpr std::string_view kInsertImageTitle = "Insert an image as a pressed disc";
// Entries are separated by ";;", with the patterns of each in its brackets.
inline constexpr std::string_view kInsertImageFilter =
    "Disc images (*.cue *.iso);;Cue sheets (*.cue);;ISO images (*.iso);;All files (*)";
inline constexpr std::string_view kExportTitle = "Export the disc as BIN/CUE";
// Goes with the default suffix "cue" that ExportClick sets.
inline constexpr std::string_view kExportFilter = "Cue sheets (*.cue)";
// A folder of no drive of this program: its disc is changed without a tray to open.
inline std::string UnusedFolderName(const std::string& dir) {
  return dir + " (no drive of this program)";
}
inline std::string NoFileManagerText(const std::string& dir) {
  return "No file manager is set up to open folders. The disc is in " + dir;
}

}  // namespace kl
