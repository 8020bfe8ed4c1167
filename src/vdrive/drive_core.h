// Inside the emulated drive: the lock, the readiness gate and the dispatch of each command to
// the part that answers it — the tray (tray.h), the mode pages (mode_pages.h), the recorders
// (recorders.h) and the reader (disc_reader.h). The parts share the disc, the faults and the
// write parameters through a DriveContext.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "scsi/mmc_opcodes.h"
#include "scsi/scsi_transport.h"
#include "vdrive/disc_reader.h"
#include "vdrive/disc_state.h"
#include "vdrive/drive_context.h"
#include "vdrive/drive_faults.h"
#include "vdrive/mode_pages.h"
#include "vdrive/outcome.h"
#include "vdrive/recorders.h"
#include "vdrive/tray.h"

namespace kl::vdrive {

class DriveCore {
 public:
  explicit DriveCore(std::filesystem::path dir);
  // Loads the folder's disc and faults at power-on. True with error set when the folder cannot
  // be used.
  [[nodiscard]] bool Start(std::string& error);
  void Execute(ScsiRequest& request);
  const std::filesystem::path& Dir() const { return context_.dir; }

  void SetFaults(const DriveFaults& faults);
  DriveFaults Faults() const;
  // The transfer limit of the faults in force (0: none).
  uint32_t MaxTransferBytes() const;
  std::optional<DiscState> Disc() const;

 private:
  Outcome Dispatch(ScsiRequest& request);
  // One line for the request in the folder's command log, when the faults ask for one.
  void LogCommand(const ScsiRequest& request) const;
  // Whether the command meets a reset the faults call for; the reset is then done.
  bool MeetsReset(MmcOpcode opcode);
  bool Loaded() const { return context_.folder != nullptr && !tray_.Open(); }

  // Guards the whole drive state below: the emulated drive answers any thread's commands.
  mutable std::mutex mutex_;
  DriveContext context_;
  Tray tray_;
  ModePages pages_;
  Recorders recorders_;
  DiscReader reader_;
};

}  // namespace kl::vdrive
