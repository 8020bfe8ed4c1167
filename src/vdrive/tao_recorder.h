// Track-at-once: WRITE of one track after another, each with the link and run-in blocks and
// the pregap the drive makes itself, SYNCHRONIZE CACHE or CLOSE TRACK ending a track (two
// run-out blocks), CLOSE SESSION writing the session's lead-in and lead-out.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "scsi/scsi_transport.h"
#include "vdrive/drive_context.h"
#include "vdrive/outcome.h"

namespace kl::vdrive {

class TaoRecorder {
 public:
  explicit TaoRecorder(DriveContext& drive) : drive_(drive) {}

  // A track is under way.
  bool Active() const { return recording_.has_value(); }
  // The INDEX 01 and next writable address of the track under way.
  std::optional<int32_t> TrackStart() const;
  std::optional<int32_t> Next() const;
  // Where the next track starts (its INDEX 01); nothing on a closed disc.
  std::optional<int32_t> NextWritable() const;

  Outcome Write(const ScsiRequest& request, int32_t lba, uint32_t count);
  // SYNCHRONIZE CACHE: the track under way, if any, is finished.
  Outcome FinishTrack();
  // CLOSE TRACK/SESSION. otherRecording: a recording of another write type is under way.
  Outcome Close(const ScsiRequest& request, bool otherRecording);

  // What was sent and not synchronised never reaches the disc.
  void Abandon() { recording_.reset(); }
  // Simulated tracks no longer move the next writable address on.
  void ForgetSimulation() { simulatedEnd_.reset(); }

 private:
  struct Recording {
    DiscTrack track;  // number, mode and addresses of the track being written
    int32_t next = 0;
    bool test = false;
  };

  // The first WRITE of a track: link and run-in blocks, then the pregap up to lba. True when
  // the store fails, with outcome set.
  [[nodiscard]] bool StartTrack(const Recording& recording, int32_t lba, Outcome& outcome);

  DriveContext& drive_;
  std::optional<Recording> recording_;
  // The end of the last track written in simulation, while the drive makes believe it was
  // recorded.
  std::optional<int32_t> simulatedEnd_;
  std::vector<uint8_t> slots_;  // sectors of one WRITE on their way to the store
};

}  // namespace kl::vdrive
