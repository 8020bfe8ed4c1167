// The steps a session-at-once recording and a track-at-once track share before their first
// WRITE: the write parameters, the disc information and the invisible track's information.
#pragma once

#include <optional>
#include <string_view>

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

// Logs the step and reads the disc information; a failure sets the error flag and logs its line.
// Nothing when it failed.
std::optional<TDiscInformation> ReadDiscInformationStep(const ScsiContext& scsi, UiServices& boxes,
                                                        const TDriveData& drive,
                                                        const RecordingLog& log,
                                                        TStatusPage& status);
// Logs the step and reads the invisible track's information (where the next track goes); a
// failure sets the error flag and logs `failedLine`. Nothing when it failed.
std::optional<TTrackInformation> ReadNextTrackStep(const ScsiContext& scsi, UiServices& boxes,
                                                   const TDriveData& drive,
                                                   std::string_view failedLine,
                                                   const RecordingLog& log, TStatusPage& status);

}  // namespace kl
