// What the recording setup hands every writer thread it starts: where to report, the recorder,
// and the options of the recording. Each thread keeps its own copy.
#pragma once

#include "formats/modes.h"
#include "platform/thread_priority.h"
#include "scsi/drive_data.h"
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

}  // namespace kl
