// The built-in emulated recorder: the drive both programs add when the scan finds no real CD
// drive, so that a computer without one can still burn and copy. Its disc lives in the user's
// data folder; a setting turns it off.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "scsi/device_layer.h"

namespace kl {

// What the drive is called wherever it is listed: it is no hardware, and it is there only
// because none was found.
inline constexpr std::string_view kBuiltInDriveName =
    "Kestralune Virtual CD-R (no real drive found)";
// "0" leaves the drive out; anything else (or nothing) adds it where there is no drive.
inline constexpr std::string_view kBuiltInDriveKey = "BuiltInVirtualDrive";

// $XDG_DATA_HOME/kestralune/virtual-drive (~/.local/share/... when the variable is unset);
// empty when no data folder is known.
std::filesystem::path BuiltInDriveDir();

bool BuiltInDriveEnabled(Settings& settings);
// True when the setting could not be stored.
[[nodiscard]] bool SetBuiltInDriveEnabled(Settings& settings, bool enabled);

// The drive as the device layer adds it when the scan finds none: its folder is created holding
// a blank 80-minute CD-R on first use.
FallbackDrives BuiltInFallback();

// The command line's one line on stderr when the drive is in use.
std::string BuiltInDriveInUseLine(const std::filesystem::path& dir);

}  // namespace kl
