/*
 * Feeds a session-at-once recording: Prepare checks the tracks, sets the drive up and sends the
 * cue sheet, and Produce then sends pregap, file sectors and postgap of one track after another.
 * Prepare must succeed first, since it sets the start address and first track number that Produce
 * counts on from. The address runs on across tracks without a gap, because the cue sheet has
 * already fixed where each one lies. Failures are logged and marked in the status page; a
 * requested stop ends the run without an error mark.
 */
#include "recording/sao_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "formats/calculations.h"
#include "recording/recording_tables.h"
#include "recording/recording_texts.h"
#include "recording/sao_tao_texts.h"
#include "recording/write_parameters_step.h"
#include "scsi/mmc_commands.h"

namespace kl {
namespace {

// Where a data sector's user data begins in a raw source sector: after sync and header.
constexpr size_t kRawUserDataOffset = 16;

}  // namespace

// A raw source is sent in its mode's user size: Mode 1 from 2352-byte sectors gives 2048. Mode 2
// with 2048-byte sectors gives 0, as does audio from anything but raw sectors. Prepare takes 0 as
// a refusal.
int32_t SaoSectorSize(const TTrackImageData& track) {
  const int32_t bps = track.SourceBPS;
  switch (track.Mode) {
    case TrackMode::kMode1:
      return bps == kMode1UserSize || RawSource(track) ? kMode1UserSize : 0;
    case TrackMode::kMode2:
      return bps == kMode2SectorSize || RawSource(track) ? kMode2SectorSize : 0;
    case TrackMode::kAudio:
    case TrackMode::kOther:
      break;
  }
  return RawSource(track) ? kRawSectorSize : 0;
}

// Whole sectors only: 65536 / 2336 gives 28, which fill 65408 bytes. A size of 0 gives 0 instead
// of a division by zero.
int32_t SaoSectorsPerPacket(int32_t sectorSize) {
  return sectorSize > 0 ? kPacketDataSize / sectorSize : 0;
}

// Negative lengths count as 0, exactly as in Produce, so the total matches what is sent.
int64_t SaoSectorsToSend(const std::vector<TTrackImageData>& tracks) {
  int64_t total = 0;
  for (const TTrackImageData& track : tracks) {
    total +=
        std::max(0, track.Pregap) + std::max(0, track.SizeInSectors) + std::max(0, track.Postgap);
  }
  return total;
}

SaoSource::SaoSource(const RecordingContext& context, const RecordingParams& params,
                     std::span<const uint8_t> cueSheet, const std::vector<TTrackImageData>& tracks,
                     int64_t totalSectors, bool queued)
    : status_(context.status),
      scsi_(context.scsi),
      boxes_(context.boxes),
      params_(params),
      log_(context.status, kReaderLogPrefix),
      totalSectors_(totalSectors),
      queued_(queued),
      cueSheet_(cueSheet),
      tracks_(tracks) {}

bool SaoSource::Prepare() {
  const TDriveData& drive = params_.drive;
  log_(queued_ ? kLogExecutingCacheEnabled : kLogExecutingCacheDisabled);
  // An empty track list leaves the default track here, so its mode can still be read below.
  TTrackImageData first;
  if (!tracks_.empty()) first = tracks_.front();
  // Once the cue sheet is in and the first sector sent, a track that cannot be sent loses the
  // disc: every track is checked before anything goes out.
  for (const TTrackImageData& track : tracks_) {
    if (SaoSectorSize(track) == 0) {
      status_.SetError();
      log_(IllegalBpsLine(track));
      return true;
    }
  }

  if (SetWriteParameters(scsi_, boxes_, params_, RecordingMethod::kSessionAtOnce, first.Mode, log_,
                         status_)) {
    return true;
  }
  const auto info = ReadDiscInformationStep(scsi_, boxes_, drive, log_, status_);
  if (!info) return true;
  // Number of the first track sent; Produce counts up from it for captions and log lines.
  trackNumber_ = info->LastTrackInLastSession;
  const auto next =
      ReadNextTrackStep(scsi_, boxes_, drive, kLogErrorReadingNextTrackInfo, log_, status_);
  if (!next) return true;
  // The host writes the first pregap itself, from -150 on a blank disc, whatever the drive
  // gives as the invisible track's start: drives say 0 or -150 there.
  lba_ = info->Status == DiscStatus::kBlank ? -kMsfOffset
                                            : static_cast<int32_t>(next->TrackStart) - kMsfOffset;
  log_(std::string(kLogStartLba) + std::to_string(lba_));
  log_(kLogSendingCueSheet);
  // Sent last, once the write parameters are set and the start address is known; the sectors from
  // Produce follow it.
  if (ShownTo(boxes_, SendCueSheet(scsi_, drive.HaId, drive.Target, cueSheet_)).failed()) {
    status_.SetError();
    log_(kLogErrorSendingCueSheet);
    return true;
  }
  return false;
}

bool SaoSource::ReadUserData(TrackImageReader& file, const TTrackImageData& track, TPacket& packet,
                             int32_t sectorSize) {
  const auto size = static_cast<size_t>(sectorSize);
  // Raw audio sectors with sub-channel after them: the recorder takes the 2352 bytes before it.
  if (track.SourceBPS == sectorSize || sectorSize == kRawSectorSize) {
    return file.ReadSectors(packet.Data.data(), size, packet.SectorCount, size);
  }
  // Raw data sectors: their user data, after sync and header.
  raw_.resize(static_cast<size_t>(packet.SectorCount) * kRawSectorSize);
  if (file.ReadSectors(raw_.data(), kRawSectorSize, packet.SectorCount, kRawSectorSize)) {
    return true;
  }
  for (int32_t i = 0; i < packet.SectorCount; ++i) {
    // For Mode 1, sector 1 is copied from raw offset 2368 (2352 + 16) to packet offset 2048. What
    // follows the user data in the raw sector is left out.
    std::memcpy(packet.Data.data() + static_cast<size_t>(i) * size,
                raw_.data() + static_cast<size_t>(i) * kRawSectorSize + kRawUserDataOffset, size);
  }
  return false;
}

// `trackDone` carries on over the calls for one track, so its pregap, data and postgap fill one
// progress bar of `trackLength`. Zero `sectors` gives kDone at once. The track must have passed
// Prepare's check, as a sector size of 0 would give no usable packet size.
PhaseEnd SaoSource::SendSectors(const TTrackImageData& track, int32_t sectors,
                                TrackImageReader* file, int32_t& trackDone, int32_t trackLength) {
  const int32_t sectorSize = SaoSectorSize(track);
  // The packet's capacity, fitted to what the drive takes in one transfer.
  const int32_t perPacket =
      BlocksPerTransfer(params_.drive, SaoSectorsPerPacket(sectorSize), sectorSize);
  for (int32_t done = 0; done < sectors;) {
    if (sink_->StopRequested()) return PhaseEnd::kStopped;
    auto owned = std::make_unique<TPacket>();
    TPacket& packet = *owned;
    packet.Lba = lba_;
    // The last packet may be short: 150 sectors at 32 a packet go out as four of 32 and one of 22.
    packet.SectorCount = std::min(perPacket, sectors - done);
    packet.ByteCount = packet.SectorCount * sectorSize;
    if (file) {
      if (ReadUserData(*file, track, packet, sectorSize)) {
        log_(file->FailureLine());
        return PhaseEnd::kFailed;
      }
    } else {
      std::memset(packet.Data.data(), 0, static_cast<size_t>(packet.ByteCount));
    }
    // Counted before Put, which takes the packet over: `packet` must not be used after that call.
    lba_ += packet.SectorCount;
    done += packet.SectorCount;
    trackDone += packet.SectorCount;
    // A value here ends the phase early; without one the loop goes on.
    if (const auto end = PhaseEndAfter(sink_->Put(std::move(owned), trackDone, trackLength))) {
      return *end;
    }
  }
  return PhaseEnd::kDone;
}

SourceEnd SaoSource::Produce(PacketSink& sink) {
  sink_ = &sink;
  const std::string_view captionPrefix = queued_ ? kCaptionBufferingTrack : kCaptionWritingTrack;
  for (const TTrackImageData& track : tracks_) {
    const std::string number = std::to_string(trackNumber_);
    status_.SetCaption(StatusCaption::kTrackProgress, std::string(captionPrefix) + number);
    const int32_t pregap = std::max(0, track.Pregap);
    const int32_t size = std::max(0, track.SizeInSectors);
    const int32_t postgap = std::max(0, track.Postgap);
    // The whole of the track's progress, gaps included; `done` runs up to it over the calls below.
    const int32_t length = pregap + size + postgap;
    int32_t done = 0;

    if (pregap > 0) {
      log_(ProcessingPregapLine(trackNumber_, pregap));
      const PhaseEnd end = SendSectors(track, pregap, nullptr, done, length);
      if (end == PhaseEnd::kFailed) {
        log_(std::string(kLogErrorProcessingTrack) + number + std::string(kLogPauseSuffix));
        status_.SetError();
        return SourceEnd::kFailed;
      }
      if (end == PhaseEnd::kStopped) return SourceEnd::kStopped;
      if (params_.debug) log_(std::string(kLogSectorsCached) + std::to_string(done));
    }

    log_(ProcessingTrackLine(trackNumber_, TrackModeName(track), size));
    TrackImageReader file;
    // Stays kFailed when the file cannot be opened, so that case shares the failure report below.
    PhaseEnd end = PhaseEnd::kFailed;
    if (file.Open(track)) {
      log_(file.FailureLine());
    } else {
      end = SendSectors(track, size, &file, done, length);
      // The cue sheet counts the postgap into the track's last index.
      if (end == PhaseEnd::kDone) end = SendSectors(track, postgap, nullptr, done, length);
    }
    if (end == PhaseEnd::kFailed) {
      log_(std::string(kLogErrorProcessingTrack) + number);
      status_.SetError();
      return SourceEnd::kFailed;
    }
    if (end == PhaseEnd::kStopped) return SourceEnd::kStopped;
    if (params_.debug) log_(std::string(kLogSectorsCached) + std::to_string(done));
    ++trackNumber_;
    // Catches a stop that came after the track's last packet, or during a track with nothing to
    // send. After the last track too, the end is then kStopped, not kComplete.
    if (sink.StopRequested()) return SourceEnd::kStopped;
  }
  return SourceEnd::kComplete;
}

}  // namespace kl
