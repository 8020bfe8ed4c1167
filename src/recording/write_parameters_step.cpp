/*
 * Each step logs its line, sends one command and passes the result through ShownTo before testing
 * it. On failure the status page's error flag is set first and the failure line logged after it.
 * Nothing is retried here; the caller decides whether to go on.
 */
#include "recording/write_parameters_step.h"

#include "recording/recording_texts.h"
#include "scsi/mmc_commands.h"
#include "status/status_page.h"

namespace kl {

// Here true means failure, while the two steps below return a value on success and nothing on
// failure.
bool SetWriteParameters(const ScsiContext& scsi, UiServices& boxes, const RecordingParams& params,
                        RecordingMethod method, TrackMode mode, const RecordingLog& log,
                        TStatusPage& status) {
  log(kLogSettingWriteParameters);
  if (ShownTo(boxes, SendWriteParameters(scsi, params, method, mode)).ok()) return false;
  status.SetError();
  log(kLogErrorSettingWriteParameters);
  return true;
}

std::optional<TDiscInformation> ReadDiscInformationStep(const ScsiContext& scsi, UiServices& boxes,
                                                        const TDriveData& drive,
                                                        const RecordingLog& log,
                                                        TStatusPage& status) {
  log(kLogReadingDiscInfo);
  TDiscInformation info;
  // The structure is handed out only after ok(), so a caller cannot mistake a failed read's
  // contents for an answer.
  if (ShownTo(boxes, ReadDiscInformation(scsi, drive.HaId, drive.Target, info)).ok()) return info;
  status.SetError();
  log(kLogErrorReadingDiscInfo);
  return std::nullopt;
}

std::optional<TTrackInformation> ReadNextTrackStep(const ScsiContext& scsi, UiServices& boxes,
                                                   const TDriveData& drive,
                                                   std::string_view failedLine,
                                                   const RecordingLog& log, TStatusPage& status) {
  log(kLogReadingNextTrackInfo);
  TTrackInformation next;
  if (ShownTo(boxes, ReadTrackInformation(scsi, drive.HaId, drive.Target, kInvisibleTrack, next))
          .ok()) {
    return next;
  }
  status.SetError();
  log(failedLine);
  return std::nullopt;
}

}  // namespace kl
