// The drives of either program at its start: the real ones, the emulated recorders of
// --virtual-drive folders, and, when the scan finds no CD drive at all, the built-in emulated
// recorder (unless --no-virtual-drive or the stored setting leaves it out).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/ui_services.h"
#include "scsi/device_layer.h"

namespace kl {

// One emulated recorder of the running program: where its disc lives and where it answers.
struct VirtualDriveSlot {
  std::filesystem::path dir;
  uint8_t haId = 0;
  uint8_t target = 0;
};

struct [[nodiscard]] ProgramDrives {
  // Always started; without the --virtual-drive drives when their folders cannot be used.
  std::unique_ptr<DeviceLayer> layer;
  // The boxes of the start, in order.
  std::vector<BoxNotice> notices;
  // Why the --virtual-drive folders cannot be used; empty when they can (or none was given).
  std::string virtualDriveError;
  // The emulated recorders in the drive list, in order.
  std::vector<VirtualDriveSlot> virtualDrives;
  bool builtInAdded = false;
};

ProgramDrives StartProgramDrives(Clock& clock, const GlobalOptions& globals, Settings& settings,
                                 const SgPaths& paths = {}, SgSystem& system = SystemSgCalls());

}  // namespace kl
