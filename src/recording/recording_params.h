// What the recording setup hands every writer thread it starts: where to report, the recorder,
// and the options of the recording. Each thread keeps its own copy.
#pragma once

#include "formats/modes.h"
#include "platform/thread_priority.h"
#include "scsi/drive_data.h"
#include "scsi/mmc_commands.h"
#include "scsi/recording_method.h"
#include "scsi/scsi_exec.h"

namespace kl {

class UiThread;
class TStatusPage;

struct RecordingContext {
  UiThread& ui;
  TStatusPage& status;
  ScsiContext scsi;
};

struct RecordingParams {
  TDriveData drive;
  bool debug = false;
  ThreadPriority priority = ThreadPriority::kNormal;
  SessionFormat discType = SessionFormat::kCdDaOrCdRom;
  // Always false: every recording closes the disc to further sessions.
  bool nextSession = false;
  bool testWrite = false;
};

// MODE SELECT of the write parameters page for `method` and a track of `mode`, with the
// recording's disc type, test write and session choice. True = failed.
[[nodiscard]] inline bool SendWriteParameters(const ScsiContext& scsi,
                                              const RecordingParams& params, RecordingMethod method,
                                              TrackMode mode) {
  return ModeSelect10(scsi, params.drive, method, mode, params.discType, params.testWrite,
                      params.nextSession);
}

}  // namespace kl
