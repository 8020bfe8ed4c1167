// What a recording that ended well hands to the verification that reads the disc back: the
// recorder, the method, and the tracks as they were sent. The verification itself reads through
// the rippers' reader code, which lives above this folder; the recording gets it as a factory.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "formats/track_types.h"
#include "platform/worker_thread.h"
#include "scsi/drive_data.h"
#include "scsi/recording_method.h"

namespace kl {

struct BurnedDisc {
  TDriveData drive;
  RecordingMethod method = RecordingMethod::kDiscAtOnce;
  // In disc order, short tracks completed, as the writers were given them.
  std::vector<TTrackImageData> tracks;
};

// Makes the verification's worker, not started; it reports to the recording's status window and
// sets its error flag when the disc differs or cannot be read.
using VerifierFactory = std::function<std::unique_ptr<WorkerThread>(const BurnedDisc&)>;

}  // namespace kl
