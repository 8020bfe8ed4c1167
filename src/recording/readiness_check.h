// Whether the recorder has a disc ready, asked off the user-interface thread: a drive that is
// taking a disc in answers "becoming ready" for up to the bound of each command, and the window
// must go on answering meanwhile. TEST UNIT READY, one load if it fails, TEST UNIT READY again;
// a recorder still not ready is given back as far as it goes (stopped, removal allowed, tray
// opened). The boxes its commands owe come back in order, the refusal among them in its place,
// for the user-interface thread to show.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui_services.h"
#include "platform/worker_thread.h"
#include "scsi/scsi_exec.h"

namespace kl {

class ReadinessCheck : public WorkerThread {
 public:
  // The transport and clock of `scsi` must outlive the check.
  ReadinessCheck(UiThread& ui, ScsiContext scsi, uint8_t haId, uint8_t target);
  ~ReadinessCheck() override;

  // Read once the check has ended (in its completion handler).
  bool Ready() const { return ready_; }
  const std::vector<BoxNotice>& Boxes() const { return boxes_; }

 protected:
  void Execute() override;

 private:
  ScsiContext scsi_;
  uint8_t haId_;
  uint8_t target_;
  bool ready_ = false;
  std::vector<BoxNotice> boxes_;
};

}  // namespace kl
