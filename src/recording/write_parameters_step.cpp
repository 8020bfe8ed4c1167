#include "recording/write_parameters_step.h"

#include "recording/recording_texts.h"
#include "status/status_page.h"

namespace kl {

bool SetWriteParameters(const ScsiContext& scsi, UiServices& boxes, const RecordingParams& params,
                        RecordingMethod method, TrackMode mode, const RecordingLog& log,
                        TStatusPage& status) {
  log(kLogSettingWriteParameters);
  if (ShownTo(boxes, SendWriteParameters(scsi, params, method, mode)).ok()) return false;
  status.SetError();
  log(kLogErrorSettingWriteParameters);
  return true;
}

}  // namespace kl
