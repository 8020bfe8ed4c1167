/*
 * Wraps each closing command and each question to the drive in its log lines and a failure result.
 * Flushing and closing fail only when the command does; the two confirming steps also fail when
 * the command succeeds but the drive's answer is not what finish_check accepts.
 */
#include "recording/finish_steps.h"

#include <optional>
#include <string>

#include "recording/finish_check.h"
#include "recording/recording_params.h"
#include "recording/recording_texts.h"
#include "scsi/mmc_commands.h"

namespace kl {

bool FlushCacheStep(const ScsiContext& scsi, UiServices& boxes, const TDriveData& drive,
                    const RecordingLog& log) {
  log(kLogSynchronizingCache);
  const ScsiResult flushed = ShownTo(boxes, SynchronizeCache(scsi, drive.HaId, drive.Target));
  // The sense data goes into the log with the error line, since the caller gets only true or
  // false.
  if (flushed.ok()) return false;
  log.WriteFailure(kLogSynchronizeCacheError, flushed.sense);
  return true;
}

bool CloseSessionStep(const ScsiContext& scsi, UiServices& boxes, const TDriveData& drive,
                      const RecordingLog& log) {
  log(kLogClosingSession);
  const ScsiResult closed = ShownTo(boxes, CloseTrackSession(scsi, drive.HaId, drive.Target));
  if (closed.ok()) return false;
  log.WriteFailure(kLogCloseSessionError, closed.sense);
  return true;
}

bool ConfirmDiscStep(const ScsiContext& scsi, UiServices& boxes, const TDriveData& drive,
                     bool appendable, const RecordingLog& log) {
  TDiscInformation info;
  const ScsiResult read = ShownTo(boxes, ReadDiscInformation(scsi, drive.HaId, drive.Target, info));
  // The information is judged only after a good read; an unread one would be judged by its initial
  // values.
  if (read.failed()) {
    log.WriteFailure(kLogErrorReadingDiscInfo, read.sense);
    return true;
  }
  const std::optional<std::string> unfinished = UnfinishedDiscLine(info, appendable);
  if (unfinished) log(*unfinished);
  // A disc reported unfinished counts as failed although the command itself succeeded.
  return unfinished.has_value();
}

bool ConfirmTrackStep(const ScsiContext& scsi, UiServices& boxes, const TDriveData& drive,
                      int32_t lba, const RecordingLog& log) {
  TTrackInformation info;
  const ScsiResult read =
      ShownTo(boxes, ReadTrackInformationAt(scsi, drive.HaId, drive.Target, lba, info));
  if (read.failed()) {
    log.WriteFailure(kLogErrorReadingTrackInfo, read.sense);
    return true;
  }
  // The address serves both to ask for the track and to name it in the line.
  const std::optional<std::string> unrecorded = UnrecordedTrackLine(info, lba);
  if (unrecorded) log(*unrecorded);
  return unrecorded.has_value();
}

}  // namespace kl
