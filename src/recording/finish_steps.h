// The steps that end a recording on the recorder, and the questions that make sure it ended
// well: flushing the recorder's cache, closing the session, then asking the drive whether the
// disc or the track is what a finished recording leaves. Each logs its lines and sets no flag:
// whether a failure is the recording's error depends on how the recording stopped. True = failed.
#pragma once

#include <cstdint>

#include "platform/ui_services.h"
#include "recording/recording_log.h"
#include "scsi/drive_data.h"
#include "scsi/scsi_exec.h"

namespace kl {

// "Synchronizing Cache"; a failure logs its line and the drive's answer.
[[nodiscard]] bool FlushCacheStep(const ScsiContext& scsi, UiServices& boxes,
                                  const TDriveData& drive, const RecordingLog& log);
// "Closing Session"; a failure logs its line and the drive's answer.
[[nodiscard]] bool CloseSessionStep(const ScsiContext& scsi, UiServices& boxes,
                                    const TDriveData& drive, const RecordingLog& log);
// Reads the disc information; logs nothing when the disc is complete (appendable when
// `appendable`), else what the drive reports.
[[nodiscard]] bool ConfirmDiscStep(const ScsiContext& scsi, UiServices& boxes,
                                   const TDriveData& drive, bool appendable,
                                   const RecordingLog& log);
// Reads the information of the track written from `lba`; logs nothing when it is recorded, else
// what the drive reports.
[[nodiscard]] bool ConfirmTrackStep(const ScsiContext& scsi, UiServices& boxes,
                                    const TDriveData& drive, int32_t lba, const RecordingLog& log);

}  // namespace kl
