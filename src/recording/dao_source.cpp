/*
 * Builds a disc-at-once image sector by sector and hands it to a sink in packets. Prepare must
 * succeed first, because it sets the lead-in address from which lba_ counts and the total that
 * Totals reports. Produce then runs the phases in disc order, and each phase gives EmitPackets a
 * sector count and a fill function. EmitPackets alone advances lba_ and phaseSectors_, so
 * addresses run on without a gap from one phase to the next.
 */
#include "recording/dao_source.h"

#include <algorithm>
#include <string>

#include "formats/calculations.h"
#include "recording/dao_packets.h"
#include "recording/dao_texts.h"
#include "recording/recording_tables.h"
#include "recording/recording_texts.h"
#include "scsi/drive_pages.h"
#include "scsi/mmc_commands.h"
#include "status/status_page.h"

namespace kl {

DaoSource::DaoSource(const RecordingContext& context, const RecordingParams& params,
                     std::span<const uint8_t> leadInToc, const std::vector<TTrackImageData>& tracks,
                     bool queued)
    : context_(context),
      params_(params),
      log_(context.status, kReaderLogPrefix),
      leadInToc_(leadInToc),
      tracks_(tracks),
      cached_(queued),
      trackCount_(static_cast<int32_t>(tracks.size())) {}

// The error flag set here is also what Prepare tests to see whether a reason has already been
// logged.
void DaoSource::Fail(std::string_view line) {
  context_.status.SetError();
  log_(line);
}

void DaoSource::SetTrackCaption(std::string_view writing, std::string_view buffering,
                                std::string_view suffix) {
  std::string caption(cached_ ? buffering : writing);
  caption += suffix;
  context_.status.SetCaption(StatusCaption::kTrackProgress, caption);
}

// Returns true for a refusal and stops at the first track that does not fit. The logged number is
// the index plus one.
bool DaoSource::CheckTracks(const std::vector<TTrackImageData>& tracks) {
  for (size_t i = 0; i < tracks.size(); ++i) {
    if (DaoSourceFits(tracks[i])) continue;
    Fail(std::string(kLogTrackWord) + std::to_string(i + 1) + ": " +
         std::to_string(tracks[i].SourceBPS) + std::string(kLogBytesPerSectorMismatch) +
         std::string(TrackModeName(tracks[i])));
    return true;
  }
  return false;
}

// Returns true on failure. The track list is checked before the first command goes to the drive,
// so a layout that is refused leaves the drive untouched.
bool DaoSource::Prepare() {
  log_(kLogExecuting);
  // The first track's mode goes into the write parameters below. The test is needed because
  // front() on an empty vector is undefined.
  if (!tracks_.empty()) track_ = tracks_.front();
  // A table of contents needs a track; the recorder would take a disc without one as spoilt.
  if (trackCount_ == 0 || leadInToc_.size() < kLeadInTocEntrySize || CheckTracks(tracks_)) {
    // CheckTracks logs its own reason, whereas an empty list or a table of contents that is too
    // short has logged nothing yet.
    if (!context_.status.ErrorOccurred()) Fail(kLogNoTracks);
    return true;
  }

  log_(kLogSettingWriteParameters);
  const TDriveData& drive = params_.drive;
  // Debug mode leaves the drive's write parameters alone but still reads the disc information,
  // since the lead-in address is needed to number the sectors.
  if (!params_.debug &&
      ShownTo(context_.boxes, SendWriteParameters(context_.scsi, params_,
                                                  RecordingMethod::kDiscAtOnce, track_.Mode))
          .failed()) {
    Fail(kLogErrorSettingWriteParameters);
    return true;
  }
  log_(kLogReadingDiscInfo);
  TDiscInformation info;
  if (ShownTo(context_.boxes, ReadDiscInformation(context_.scsi, drive.HaId, drive.Target, info))
          .failed()) {
    Fail(kLogErrorReadingDiscInfo);
    return true;
  }
  leadInStart_ = info.LastSessionLeadIn;
  lba_ = leadInStart_;
  log_(std::string(kLogStartLba) + std::to_string(leadInStart_));
  // A start equal to kLastLeadInLba is refused too. This comes before the writer's total, which is
  // worked out from the same address.
  if (leadInStart_ >= kLastLeadInLba) {
    Fail(std::string(kLogNoUsableLeadIn) + std::to_string(leadInStart_));
    return true;
  }
  // What is queued, postgaps included: a writer must never wait for sectors that never come.
  writerTotal_ = DaoWriterTotal(leadInStart_, tracks_);
  return false;
}

SourceEnd DaoSource::Produce(PacketSink& sink) {
  sink_ = &sink;
  // Set only once the lead-out phase is done, so every earlier break ends as kStopped. A stop
  // requested after the last lead-out packet was taken still ends as kComplete.
  bool leadOutDone = false;
  for (int32_t i = 0; i < trackCount_; ++i) {
    const int32_t number = i + 1;
    track_ = tracks_[static_cast<size_t>(i)];
    if (i == 0) {
      SetTrackCaption(kCaptionWritingLeadIn, kCaptionBufferingLeadIn, "");
      log_(kLogProcessingLeadIn);
      const PhaseEnd end = LeadInPhase();
      if (end == PhaseEnd::kFailed) {
        Fail(kLogErrorProcessingLeadIn);
        return SourceEnd::kFailed;
      }
      if (end != PhaseEnd::kDone) break;
    }
    SetTrackCaption(kCaptionWritingTrack, kCaptionBufferingTrack, std::to_string(number));
    // Reset here and not in PregapPhase or TrackPhase, because the two share one count. With a
    // pregap of 150 and 1000 sectors after it, the pregap ends at 150 of 1150 and the track goes
    // on from there.
    phaseSectors_ = 0;
    PhaseEnd end = PhaseEnd::kDone;
    if (track_.Pregap > 0) {
      end = PregapPhase(number);
      if (end == PhaseEnd::kFailed) {
        Fail(std::string(kLogErrorProcessingTrack) + std::to_string(number) +
             std::string(kLogPauseSuffix));
      }
      // After a generated pregap the track gets no P marking. Without one, every track but the
      // last is marked: of three such tracks, 1 and 2 get true and 3 gets false.
      if (end == PhaseEnd::kDone) end = TrackPhase(number, false);
    } else {
      end = TrackPhase(number, number != trackCount_);
    }
    // TrackPhase has logged its own failure and the pregap's was logged above, so nothing is added
    // here.
    if (end == PhaseEnd::kFailed) return SourceEnd::kFailed;
    if (end != PhaseEnd::kDone) break;
    if (number == trackCount_) {
      SetTrackCaption(kCaptionWritingLeadOut, kCaptionBufferingLeadOut, "");
      log_(kLogProcessingLeadOut);
      end = LeadOutPhase();
      if (end == PhaseEnd::kFailed) Fail(kLogErrorProcessingLeadOut);
      leadOutDone = end == PhaseEnd::kDone;
    }
    if (end == PhaseEnd::kFailed) return SourceEnd::kFailed;
    if (end != PhaseEnd::kDone || sink.StopRequested()) break;
  }
  return leadOutDone ? SourceEnd::kComplete : SourceEnd::kStopped;
}

PhaseEnd DaoSource::EmitPackets(int32_t sectors, int64_t phaseLength,
                                const std::function<bool(TPacket&, int32_t firstSector)>& fill) {
  const int32_t blockSize = DaoBlockSize(params_.drive);
  const int32_t perPacket =
      BlocksPerTransfer(params_.drive, DaoSectorsPerPacket(blockSize), blockSize);
  for (int32_t done = 0; done < sectors;) {
    if (sink_->StopRequested()) return PhaseEnd::kStopped;
    auto packet = std::make_unique<TPacket>();
    packet->Lba = lba_;
    // The last packet takes what is left: 100 sectors at 27 a packet go out as 27, 27, 27 and 19.
    packet->SectorCount = std::min(perPacket, sectors - done);
    // The fill functions lay sectors out at kDaoBlockSize whatever block size the drive uses.
    // Conversion to raw P-W follows only after the packet is filled.
    packet->ByteCount = kDaoBlockSize * packet->SectorCount;
    if (fill(*packet, done)) return PhaseEnd::kFailed;
    if (blockSize == kRawWithSubSize) SpreadPacketToRawPw(*packet);
    // All three counters must move before Put, because the packet is moved away there and its
    // sector count can no longer be read.
    lba_ += packet->SectorCount;
    done += packet->SectorCount;
    phaseSectors_ += packet->SectorCount;
    if (const auto end = PhaseEndAfter(sink_->Put(std::move(packet), phaseSectors_, phaseLength))) {
      return *end;
    }
  }
  return PhaseEnd::kDone;
}

PhaseEnd DaoSource::LeadInPhase() {
  const int32_t sectors = DaoLeadInSectors(leadInStart_);
  phaseSectors_ = 0;
  return EmitPackets(sectors, sectors, [this](TPacket& packet, int32_t first) {
    FillDaoLeadInPacket(packet, leadInToc_, first);
    return false;
  });
}

PhaseEnd DaoSource::PregapPhase(int32_t number) {
  const int32_t pregap = track_.Pregap;
  log_(std::string(kLogProcessingTrack) + std::to_string(number) + std::string(kLogPauseOpen) +
       std::to_string(pregap) + std::string(kLogSectorsClose));
  context_.status.SetBar(StatusBar::kTrack, 0);
  // Covers the track and its postgap as well, so that the bar does not reach its end with the
  // pregap. The first operand is widened so that the sum is made in 64 bits.
  const int64_t phaseLength = int64_t{pregap} + track_.SizeInSectors + track_.Postgap;
  const auto trackNumber = static_cast<uint8_t>(number);
  return EmitPackets(pregap, phaseLength, [this, trackNumber](TPacket& packet, int32_t first) {
    FillDaoPregapPacket(packet, track_, trackNumber, first);
    return false;
  });
}

PhaseEnd DaoSource::TrackPhase(int32_t number, bool pMarking) {
  DaoTrackPackets packets(track_, static_cast<uint8_t>(number), pMarking);
  log_(std::string(kLogProcessingTrack) + std::to_string(number) + std::string(kLogTrackModeOpen) +
       std::string(TrackModeName(track_)) + std::string(kLogTrackModeClose) +
       std::to_string(track_.SizeInSectors) + std::string(kLogSectorsClose));
  const int64_t phaseLength = int64_t{track_.Pregap} + packets.Length();
  // Starts as failed so that a file that cannot be opened, where Open returns true, takes the same
  // path as a failure while sending.
  PhaseEnd end = PhaseEnd::kFailed;
  if (!packets.Open()) {
    end = EmitPackets(packets.Length(), phaseLength,
                      [&packets](TPacket& packet, int32_t) { return packets.Fill(packet); });
  }
  if (end == PhaseEnd::kFailed && !packets.FailureLine().empty()) {
    // A file that is gone or shorter than its track: say which and where, and send nothing
    // more, rather than sectors of undefined bytes.
    log_(packets.FailureLine());
  }
  if (params_.debug) log_(std::string(kLogSectorsCached) + std::to_string(phaseSectors_));
  if (end == PhaseEnd::kFailed) {
    Fail(std::string(kLogErrorProcessingTrack) + std::to_string(number));
  }
  return end;
}

// Needs at least one track for back(), which holds because Produce calls it only from inside its
// track loop.
PhaseEnd DaoSource::LeadOutPhase() {
  phaseSectors_ = 0;
  const TTrackImageData& last = tracks_.back();
  return EmitPackets(kDaoLeadOutSectors, kDaoLeadOutSectors,
                     [&last](TPacket& packet, int32_t first) {
                       FillDaoLeadOutPacket(packet, last, first);
                       return false;
                     });
}

}  // namespace kl
