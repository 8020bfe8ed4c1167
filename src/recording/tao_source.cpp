/*
 * Feeds one track-at-once track to a PacketSink. Prepare asks the drive for the track number,
 * sends the write parameters and learns the address where writing may start; Produce then reads
 * the image from its first sent sector and hands over packets numbered from that address.
 * startLba_ and trackNumber_ carry Prepare's results into Produce and Finished, so Prepare has to
 * succeed first. queued_ decides whether the failed track's closing line is logged at once or left
 * to Finished.
 */
#include "recording/tao_source.h"

#include <algorithm>
#include <memory>
#include <string>

#include "recording/recording_texts.h"
#include "recording/sao_tao_texts.h"
#include "recording/write_parameters_step.h"
#include "scsi/mmc_commands.h"

namespace kl {

// file_ is built on the member track_, not on the parameter, because TaoTrackSource keeps a
// reference to its track; track_ is declared before file_ and so is ready by then.
TaoSource::TaoSource(const RecordingContext& context, const RecordingParams& params,
                     int32_t progressSectors, int64_t taoTotalSectors, const TTrackImageData& track,
                     bool queued)
    : status_(context.status),
      scsi_(context.scsi),
      boxes_(context.boxes),
      params_(params),
      log_(context.status, kReaderLogPrefix),
      progressSectors_(progressSectors),
      taoTotalSectors_(taoTotalSectors),
      queued_(queued),
      track_(track),
      file_(track_) {}

bool TaoSource::Prepare() {
  log_(kLogExecuting);
  const int32_t trackSize = file_.Size();
  const TDriveData& drive = params_.drive;
  const auto info = ReadDiscInformationStep(scsi_, boxes_, drive, log_, status_);
  if (!info) return true;
  trackNumber_ = info->LastTrackInLastSession;
  status_.SetCaption(StatusCaption::kTrackProgress,
                     std::string(queued_ ? kCaptionBufferingTrack : kCaptionWritingTrack) +
                         std::to_string(trackNumber_));
  // Before every track, not only where the mode changes: a drive reset between two tracks is
  // back at its power-on parameters, Test Write off among them.
  if (SetWriteParameters(scsi_, boxes_, params_, RecordingMethod::kTrackAtOnce, track_.Mode, log_,
                         status_)) {
    return true;
  }
  const auto next =
      ReadNextTrackStep(scsi_, boxes_, drive, kLogErrorReadingNextTrackInfoTao, log_, status_);
  if (!next) return true;
  // An address the drive does not vouch for, or a track that already holds data, is no place
  // to start writing: the WRITE would fail or land where the disc does not expect it.
  if (!next->NextWritableValid || !next->Blank) {
    status_.SetError();
    log_(kLogNoWritableTrack);
    return true;
  }
  startLba_ = static_cast<int32_t>(next->NextWritable);
  log_(std::string(kLogStartLba) + std::to_string(startLba_));
  // The two sizes differ when sectors before INDEX 01 are left out or a postgap is added: 1000
  // sectors with 150 of INDEX 00 and no postgap give 850.
  if (params_.debug && trackSize != track_.SizeInSectors) {
    log_(std::string(kLogOriginalSize) + std::to_string(track_.SizeInSectors));
    log_(std::string(kLogAdjustedSize) + std::to_string(trackSize));
  }
  log_(ProcessingTrackLine(trackNumber_, TrackModeName(track_), trackSize));
  return false;
}

SourceEnd TaoSource::TrackFailed(std::string_view line) {
  log_(line);
  status_.SetError();
  if (queued_) log_(std::string(kLogErrorProcessingTrack) + std::to_string(trackNumber_));
  return SourceEnd::kFailed;
}

SourceEnd TaoSource::Produce(PacketSink& sink) {
  if (file_.Open()) return TrackFailed(file_.FailureLine());
  const int32_t size = file_.Size();
  int32_t counter = 0;
  int32_t lba = startLba_;
  const int32_t perPacket =
      BlocksPerTransfer(params_.drive, file_.SectorsPerPacket(), TaoWrittenSectorSize(track_.Mode));
  while (counter < size && !sink.StopRequested()) {
    // The last packet takes what is left: with 14 per packet and 300 sectors, 21 packets carry 294
    // and the last one 6.
    const int32_t sectors = std::min(perPacket, size - counter);
    auto packet = std::make_unique<TPacket>();
    if (file_.Fill(*packet, lba, sectors)) return TrackFailed(file_.FailureLine());
    lba += sectors;
    counter += sectors;
    // counter already includes the packet handed over here, and the packet belongs to the sink
    // afterwards.
    switch (sink.Put(std::move(packet), counter, size)) {
      case SinkResult::kTaken:
        break;
      case SinkResult::kStopped:
        return SourceEnd::kStopped;
      case SinkResult::kFailed:
        return SourceEnd::kFailed;
    }
  }
  file_.Close();
  // A stop that comes after the last packet was taken still counts as complete.
  return counter < size ? SourceEnd::kStopped : SourceEnd::kComplete;
}

// With the cache, TrackFailed has already logged the track's line, so it is not repeated here.
void TaoSource::Finished(SourceEnd end) {
  if (queued_ || end != SourceEnd::kFailed) return;
  log_(std::string(kLogErrorProcessingTrack) + std::to_string(trackNumber_));
  status_.SetError();
}

}  // namespace kl
