// The tray: taking the folder's disc (and its faults file) at power-on and on every load,
// letting it go on eject, and the lock a host puts on it.
#pragma once

#include <string>

#include "scsi/scsi_transport.h"
#include "vdrive/drive_context.h"
#include "vdrive/outcome.h"

namespace kl::vdrive {

class Tray {
 public:
  explicit Tray(DriveContext& drive) : drive_(drive) {}

  // Power-on: a missing folder gets a blank 80-minute CD-R. True with error set when the
  // folder cannot be used or its faults file is bad.
  [[nodiscard]] bool Start(std::string& error);
  // Stop, start, eject or load. Eject lets the folder go; what was not synchronised is for the
  // recorders to drop.
  Outcome StartStopUnit(const ScsiRequest& request);
  Outcome PreventAllow(const ScsiRequest& request);

  bool Open() const { return open_; }
  bool Locked() const { return locked_; }

 private:
  // Takes the folder again; a faults file that cannot be read leaves the faults as they were.
  void Load();

  DriveContext& drive_;
  bool open_ = false;
  bool locked_ = false;
};

}  // namespace kl::vdrive
