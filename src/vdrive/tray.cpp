/*
 * Ties the emulated drive's hold on its disc folder to the state of the tray. Start takes the
 * folder and its faults and can fail; after that StartStopUnit lets the folder go on eject and has
 * Load take it again on a load. PreventAllow sets the lock, which only the eject path tests.
 */
#include "vdrive/tray.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

// The faults of a faults file that exists; nothing, with why set, when it cannot be read or
// parsed.
std::optional<DriveFaults> ReadFaultFile(const std::filesystem::path& file, std::string& why) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // This catches a file that did not open. An empty file sets the fail bit on `text`, not on `in`,
  // so it goes on to the parser as empty text.
  if (!in) {
    why = "the faults file cannot be read";
    return std::nullopt;
  }
  DriveFaults faults;
  if (ParseDriveFaults(text.str(), faults, why)) return std::nullopt;
  return faults;
}

}  // namespace

bool Tray::Start(std::string& error) {
  drive_.folder = DiscFolder::Open(drive_.dir, 80, error, false, FolderHold::kShared);
  if (!drive_.folder) return true;
  const std::filesystem::path faultFile = drive_.dir / kFaultFileName;
  DriveFaults faults;
  std::error_code ec;
  if (std::filesystem::exists(faultFile, ec)) {
    std::string why;
    const std::optional<DriveFaults> read = ReadFaultFile(faultFile, why);
    if (!read) {
      error = FolderErrorText(drive_.dir, why);
      // A bad faults file fails the start, so the folder just taken is let go again.
      drive_.folder.reset();
      return true;
    }
    faults = *read;
  }
  drive_.ApplyFaults(faults);
  // The folder is opened even when the tray is to start open, so an unusable one still fails the
  // start.
  if (faults.trayOpenAtStart) {
    drive_.folder.reset();
    open_ = true;
  }
  return false;
}

void Tray::Load() {
  std::string error;
  drive_.folder = DiscFolder::Open(drive_.dir, 0, error, false, FolderHold::kShared);
  if (!drive_.folder) return;
  const std::filesystem::path faultFile = drive_.dir / kFaultFileName;
  std::error_code ec;
  if (std::filesystem::exists(faultFile, ec)) {
    std::string why;
    if (const std::optional<DriveFaults> faults = ReadFaultFile(faultFile, why)) {
      drive_.ApplyFaults(*faults);
    }
  }
  drive_.readiness.SpinUp();
}

Outcome Tray::StartStopUnit(const ScsiRequest& request) {
  // Bit 1 asks for the tray to move and bit 0 gives the direction, so 0 and 1 leave it where it
  // is.
  switch (request.cdb[4] & 0x03) {
    case 2:  // eject
      if (locked_) return Fail(kSenseRemovalPrevented);
      drive_.folder.reset();
      open_ = true;
      return {};
    case 3:  // load
      open_ = false;
      // With the folder still held a load opens nothing, rereads no faults and does not spin up.
      if (!drive_.folder) Load();
      return {};
    default:  // stop, start: the spindle alone
      return {};
  }
}

Outcome Tray::PreventAllow(const ScsiRequest& request) {
  locked_ = (request.cdb[4] & 0x01) != 0;
  return {};
}

}  // namespace kl::vdrive
