/*
 * Decides which emulated drives join the real ones, starts the device layer with them, and records
 * where each emulated drive can be reached. Folders from the command line become an adapter up
 * front, while the built-in drive is only offered as a fallback that the device layer may or may
 * not take up.
 */
#include "app/cli/program_drives.h"

#include "vdrive/built_in_drive.h"
#include "vdrive/emulated_adapter.h"

namespace kl {

ProgramDrives StartProgramDrives(Clock& clock, const GlobalOptions& globals, Settings& settings,
                                 const SgPaths& paths, SgSystem& system) {
  ProgramDrives drives;
  const std::vector<std::filesystem::path> dirs(globals.virtualDrives.begin(),
                                                globals.virtualDrives.end());
  // Stays null when no folders are given, and the device layer then starts without an emulated
  // adapter.
  std::unique_ptr<ScsiTransport> emulated;
  if (!dirs.empty()) emulated = MakeEmulatedAdapter(dirs, &drives.virtualDriveError);
  // Folders named on the command line stand in for the built-in drive, even when they fail.
  FallbackDrives fallback;
  if (dirs.empty() && !globals.noVirtualDrive && BuiltInDriveEnabled(settings)) {
    fallback = BuiltInFallback();
  }
  StartedDeviceLayer started =
      StartDeviceLayer(clock, std::move(emulated), paths, system, fallback);
  drives.layer = std::move(started.layer);
  drives.notices = std::move(started.notices);
  drives.builtInAdded = started.fallbackAdded;
  // At most one source is listed: the built-in folder if the fallback was used, otherwise the
  // named folders, or nothing when they produced an error.
  const std::vector<std::filesystem::path> added =
      started.fallbackAdded
          ? std::vector<std::filesystem::path>{BuiltInDriveDir()}
          : (drives.virtualDriveError.empty() ? dirs : std::vector<std::filesystem::path>{});
  // A folder's place in the list is its target number. With two folders on adapter 2, the slots
  // are 2:0 and 2:1. A negative adapter number means none was added, and the list stays empty.
  for (size_t i = 0; i < added.size() && started.addedAdapter >= 0; ++i) {
    drives.virtualDrives.push_back(
        {added[i], static_cast<uint8_t>(started.addedAdapter), static_cast<uint8_t>(i)});
  }
  return drives;
}

}  // namespace kl
