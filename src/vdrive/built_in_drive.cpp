/*
 * Works out where the emulated CD-R keeps its disc, reads and stores the setting that turns it
 * off, and packs the drive as a fallback that can be opened later.
 */
#include "vdrive/built_in_drive.h"

#include "platform/user_dirs.h"
#include "vdrive/emulated_adapter.h"

namespace kl {

std::filesystem::path BuiltInDriveDir() {
  const std::filesystem::path data = UserDataHome();
  if (data.empty()) return {};
  return data / "kestralune" / "virtual-drive";
}

bool BuiltInDriveEnabled(Settings& settings) {
  // A missing key counts as on; only the exact text "0" turns the drive off.
  return settings.Read(kBuiltInDriveKey).value_or("1") != "0";
}

bool SetBuiltInDriveEnabled(Settings& settings, bool enabled) {
  return !settings.Write(kBuiltInDriveKey, enabled ? "1" : "0");
}

FallbackDrives BuiltInFallback() {
  FallbackDrives fallback;
  fallback.name = kBuiltInDriveName;
  fallback.open = [](std::string& error) -> std::unique_ptr<ScsiTransport> {
    // The folder is looked up at each open, not when the fallback is built, so a missing data
    // folder becomes an error text here.
    const std::filesystem::path dir = BuiltInDriveDir();
    if (dir.empty()) {
      error =
          "The built-in virtual CD-R needs a data folder: neither XDG_DATA_HOME nor HOME is set.";
      return nullptr;
    }
    return MakeEmulatedAdapter({dir}, &error);
  };
  return fallback;
}

std::string BuiltInDriveInUseLine(const std::filesystem::path& dir) {
  return "No CD drive was found: using the built-in virtual CD-R, whose disc is in " +
         dir.string() + " (--no-virtual-drive leaves it out).";
}

}  // namespace kl
