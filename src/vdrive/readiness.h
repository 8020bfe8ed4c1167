// When the drive is not ready for commands that need the disc: spinning up after a load (and
// as the faults say), or busy with a lead-out an IMMED command left it writing.
#pragma once

#include <chrono>
#include <optional>

#include "scsi/sense_info.h"
#include "vdrive/drive_faults.h"

namespace kl::vdrive {

class Readiness {
 public:
  // The not-ready spell the faults ask for, from now.
  void Reset(const DriveFaults& faults);
  // A disc just loaded: at least one command finds it becoming ready.
  void SpinUp();
  // An IMMED command answered at once and goes on working; commands that need the disc meanwhile
  // answer `busy` (2/04/08 while a lead-out is written, 2/04/07 while a session is closed).
  void StartBusy(const DriveFaults& faults, TSenseInfo busy);
  // What a command that needs the disc answers now in place of running; nothing when it may
  // run. Each refusal counts against the spell.
  std::optional<TSenseInfo> Admit();

 private:
  int notReadyCommands_ = 0;
  std::chrono::steady_clock::time_point notReadyUntil_{};
  int busyCommands_ = 0;
  TSenseInfo busy_{};
  std::chrono::steady_clock::time_point busyUntil_{};
};

}  // namespace kl::vdrive
