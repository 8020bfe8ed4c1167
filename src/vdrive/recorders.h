// The three recorders of the drive — track-at-once, session-at-once, raw disc-at-once — and
// which of them a recording command goes to: WRITE by the write type in force, SYNCHRONIZE
// CACHE to the one under way, CLOSE TRACK/SESSION to track-at-once. One recording at a time:
// a command of another method while one is under way is out of sequence.
#pragma once

#include <cstdint>

#include "scsi/scsi_transport.h"
#include "vdrive/drive_context.h"
#include "vdrive/outcome.h"
#include "vdrive/raw_recorder.h"
#include "vdrive/sao_recorder.h"
#include "vdrive/tao_recorder.h"

namespace kl::vdrive {

// The track READ TRACK INFORMATION shows past the last recorded one: where it starts and where
// the next WRITE goes.
struct WritableTrack {
  int32_t start = 0;
  int32_t next = 0;
};

class Recorders {
 public:
  explicit Recorders(DriveContext& drive) : drive_(drive), tao_(drive), sao_(drive), raw_(drive) {}

  Outcome Write(const ScsiRequest& request, int32_t lba, uint32_t count);
  Outcome SendCueSheet(const ScsiRequest& request);
  Outcome SynchronizeCache(const ScsiRequest& request);
  Outcome CloseTrackSession(const ScsiRequest& request);

  WritableTrack NextTrack() const;

  // The tray opened or the drive was reset: nothing under way reaches the disc, and simulated
  // tracks are forgotten.
  void Eject();
  // Write parameters without Test Write came in force.
  void EndSimulation() { tao_.ForgetSimulation(); }

 private:
  void Abandon();
  // Whether the faults make this command fail quietly; what is under way is then dropped.
  bool QuietFailure(FaultPoint point);

  DriveContext& drive_;
  // WRITEs taken since the last one answered "buffer full".
  int writesSinceBusy_ = 0;
  TaoRecorder tao_;
  SaoRecorder sao_;
  RawRecorder raw_;
};

}  // namespace kl::vdrive
