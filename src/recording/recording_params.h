// What the recording setup hands every writer thread it starts: where to report, the recorder,
// the boxes its commands may owe the user, and the options of the recording. Each thread keeps
// its own copy.
#pragma once

#include "formats/modes.h"
#include "platform/thread_priority.h"
#include "platform/ui_services.h"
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
  UiServices& boxes;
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
// recording's disc type, test write and session choice.
inline ScsiResult SendWriteParameters(const ScsiContext& scsi, const RecordingParams& params,
                                      RecordingMethod method, TrackMode mode) {
  return ModeSelect10(scsi, params.drive, method, mode, params.discType, params.testWrite,
                      params.nextSession);
}

// Shows the boxes a command owes the user, at once, and hands its result on to be read:
// `if (ShownTo(boxes, ReadDiscInformation(...)).failed())`.
inline ScsiResult ShownTo(UiServices& boxes, ScsiResult result) {
  boxes.Show(NoticeBoxes(result));
  return result;
}

}  // namespace kl
