// The write parameters step of a session-at-once recording and of a track-at-once track.
#pragma once

#include "formats/modes.h"
#include "platform/ui_services.h"
#include "recording/recording_log.h"
#include "recording/recording_params.h"
#include "scsi/recording_method.h"

namespace kl {

class TStatusPage;

// Logs the step and sends the page for `method` and a track of `mode`; a recorder that refuses
// it sets the error flag and its line is logged. True = failed.
// The boxes the command owes the user go to `boxes`.
[[nodiscard]] bool SetWriteParameters(const ScsiContext& scsi, UiServices& boxes,
                                      const RecordingParams& params, RecordingMethod method,
                                      TrackMode mode, const RecordingLog& log, TStatusPage& status);

}  // namespace kl
