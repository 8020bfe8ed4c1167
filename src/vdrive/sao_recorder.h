// Session-at-once: SEND CUE SHEET plans the session, WRITE takes its blocks in order from the
// first pregap to the lead-out, each in the form of its cue sheet region, and SYNCHRONIZE CACHE
// closes the session by the plan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "scsi/scsi_transport.h"
#include "vdrive/cue_plan.h"
#include "vdrive/drive_context.h"
#include "vdrive/outcome.h"

namespace kl::vdrive {

class SaoRecorder {
 public:
  explicit SaoRecorder(DriveContext& drive) : drive_(drive) {}

  // A cue sheet is in force.
  bool Active() const { return recording_.has_value(); }
  // ... and blocks have been written under it.
  bool Started() const { return recording_ && recording_->next != kFirstSlotLba; }
  // The next writable address, while a cue sheet is in force.
  std::optional<int32_t> Next() const;

  // otherRecording: a recording of another write type is under way.
  Outcome SendCueSheet(const ScsiRequest& request, bool otherRecording);
  Outcome Write(const ScsiRequest& request, int32_t lba, uint32_t count);
  // SYNCHRONIZE CACHE: the session is recorded as planned, or the disc is spoilt when the
  // blocks stopped short of the lead-out.
  Outcome Finish();

  void Abandon() { recording_.reset(); }

 private:
  struct Recording {
    CuePlan plan;
    int32_t next = kFirstSlotLba;
    size_t region = 0;
    bool test = false;
  };

  DriveContext& drive_;
  std::optional<Recording> recording_;
  std::vector<uint8_t> slots_;  // sectors of one WRITE on their way to the store
};

}  // namespace kl::vdrive
