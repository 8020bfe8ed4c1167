#include "recording/write_parameters_step.h"

#include "recording/recording_texts.h"
#include "status/status_page.h"

namespace kl {

bool SetWriteParameters(const ScsiContext& scsi, const RecordingParams& params,
                        RecordingMethod method, TrackMode mode, const RecordingLog& log,
                        TStatusPage& status) {
  log(kLogSettingWriteParameters);
  if (!SendWriteParameters(scsi, params, method, mode)) return false;
  status.SetError();
  log(kLogErrorSettingWriteParameters);
  return true;
}

}  // namespace kl
