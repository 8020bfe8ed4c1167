/*
 * Records a session in packets of sectors once the recorder holds a cue sheet, either writing each
 * packet itself or queuing it for a writer thread. PrepareSession checks the tracks, sets the
 * write parameters, finds the first track number and address and sends the cue sheet; SendTracks
 * relies on all of that having succeeded. SendTracks takes each track's pregap, file sectors and
 * postgap in turn, and SendSectors cuts them into packets at the running address lba_. The derived
 * thread's Deliver settles where a packet goes, and its stop checks end the run between packets or
 * tracks.
 */
#include "recording/sao_threads.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "recording/dao_write.h"
#include "recording/recording_tables.h"
#include "recording/recording_texts.h"
#include "recording/sao_tao_texts.h"
#include "recording/writer_threads.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {
namespace {

// READ TRACK INFORMATION takes this number for the track not yet written, whose start gives the
// session its first address.
constexpr uint32_t kInvisibleTrack = 0xFF;
// Disc information byte 6: the last track of the last session, the first one now written.
constexpr size_t kLastTrackInLastSession = 6;
constexpr std::array<uint8_t, kRawSectorSize> kZeroSector{};

// Zero user data in the track's data form. A 2352-byte data form carries sync, header and
// EDC/ECC from the host, so those sectors are built complete: zeros alone would be sectors no
// reader finds.
void FillZeroSectors(TPacket& packet, const TTrackImageData& track, int32_t sectorSize) {
  std::memset(packet.Data.data(), 0, static_cast<size_t>(packet.ByteCount));
  // In the shorter data forms the recorder adds the rest of the sector, so the zeros are already
  // complete. Raw audio passes this test but matches neither mode below: its zeros are plain
  // silence.
  if (sectorSize != kRawSectorSize) return;
  for (int32_t i = 0; i < packet.SectorCount; ++i) {
    uint8_t* sector = packet.Data.data() + static_cast<size_t>(i) * kRawSectorSize;
    if (track.Mode == TrackMode::kMode1) {
      // The sector's header holds its own address, so packet.Lba must be set before this is
      // called: in a packet at -150, the third sector (i = 2) is built for -148.
      EncodeMode1Sector(kZeroSector.data(), packet.Lba + i, sector);
    } else if (track.Mode == TrackMode::kMode2) {
      EncodeMode2Form1Sector(kZeroSector.data(), packet.Lba + i, sector);
    }
  }
}

}  // namespace

int32_t SaoSectorSize(const TTrackImageData& track) {
  const int32_t bps = track.SourceBPS;
  // Tested before the mode: a raw source is sent as 2352 bytes whatever its mode. Audio has no
  // other form, so audio that is not raw ends at 0 below.
  if (RawSource(track)) return kRawSectorSize;
  switch (track.Mode) {
    case TrackMode::kMode1:
      return bps == kMode1UserSize ? bps : 0;
    case TrackMode::kMode2:
      return bps == kMode2SectorSize ? bps : 0;
    case TrackMode::kAudio:
    case TrackMode::kOther:
      break;
  }
  return 0;
}

int32_t SaoSectorsPerPacket(int32_t sectorSize) {
  // The guard avoids a division by zero for a refused track. The result is rounded down so that a
  // full packet fits its buffer: 27 sectors of 2352 bytes are 63504 of 65536, and a 28th would not
  // fit.
  return sectorSize > 0 ? kPacketDataSize / sectorSize : 0;
}

int64_t SaoSectorsToSend(const std::vector<TTrackImageData>& tracks) {
  int64_t total = 0;
  for (const TTrackImageData& track : tracks) {
    // Negative counts are taken as zero, exactly as SendTracks takes them; the two must stay
    // alike, because the cached writer's total comes from here. Pregap 150, size 300 and postgap
    // -1 give 450.
    total +=
        std::max(0, track.Pregap) + std::max(0, track.SizeInSectors) + std::max(0, track.Postgap);
  }
  return total;
}

// The cue sheet and the tracks are kept as a view and a reference, not copied, so the caller must
// keep both alive and in place while the thread runs.
SaoSession::SaoSession(const RecordingContext& context, const RecordingParams& params,
                       std::span<const uint8_t> cueSheet,
                       const std::vector<TTrackImageData>& tracks, int64_t totalSectors)
    : status_(context.status),
      scsi_(context.scsi),
      params_(params),
      totalSectors_(totalSectors),
      cueSheet_(cueSheet),
      tracks_(tracks) {}

void SaoSession::Log(std::string_view line) {
  status_.Log(std::string(kReaderLogPrefix) + std::string(line));
}

bool SaoSession::PrepareSession(std::string_view executingLine) {
  const TDriveData& drive = params_.drive;
  Log(executingLine);
  TTrackImageData first;
  // The lambda fills a local by reference, so CopyOnUi may return only after it has run. With no
  // tracks, first keeps its default values.
  CopyOnUi([&] {
    if (!tracks_.empty()) first = tracks_.front();
  });
  // Once the cue sheet is in and the first sector sent, a track that cannot be sent loses the
  // disc: every track is checked before anything goes out.
  for (size_t i = 0; i < tracks_.size(); ++i) {
    TTrackImageData track;
    CopyOnUi([&] { track = tracks_[i]; });
    // SendSectors depends on this check: a size of 0 would give 0 sectors per packet, and its loop
    // would never advance.
    if (SaoSectorSize(track) == 0) {
      status_.SetError();
      Log(IllegalBpsLine(track));
      return true;
    }
  }

  Log(kLogSettingWriteParameters);
  // Comes before the cue sheet because a recorder accepts one only when its write type is
  // session-at-once. The page takes the first track's mode; the other tracks' data forms are in
  // the cue sheet.
  if (ModeSelect10(scsi_, drive, kMethodSAO, first.Mode, params_.discType, params_.testWrite,
                   params_.nextSession)) {
    status_.SetError();
    Log(kLogErrorSettingWriteParameters);
    return true;
  }
  Log(kLogReadingDiscInfo);
  TDiscInformation info;
  if (ReadDiscInformation(scsi_, drive.HaId, drive.Target, info)) {
    status_.SetError();
    Log(kLogErrorReadingDiscInfo);
    return true;
  }
  trackNumber_ = info.Raw[kLastTrackInLastSession];
  Log(kLogReadingNextTrackInfo);
  TTrackInformation next;
  if (ReadTrackInformation(scsi_, drive.HaId, drive.Target, kInvisibleTrack, next)) {
    status_.SetError();
    Log(kLogErrorReadingNextTrackInfo);
    return true;
  }
  // Sending starts kMsfOffset sectors before the reported start, so a first pregap of that length
  // ends just where the track's own sectors begin.
  lba_ = static_cast<int32_t>(next.TrackStart) - kMsfOffset;
  Log(std::string(kLogStartLba) + std::to_string(lba_));
  Log(kLogSendingCueSheet);
  if (SendCueSheet(scsi_, drive.HaId, drive.Target, cueSheet_)) {
    status_.SetError();
    Log(kLogErrorSendingCueSheet);
    return true;
  }
  return false;
}

SaoSession::PhaseEnd SaoSession::SendSectors(const TTrackImageData& track, int32_t sectors,
                                             TrackImageReader* file, int32_t& trackDone,
                                             int32_t trackLength) {
  const int32_t sectorSize = SaoSectorSize(track);
  const int32_t perPacket = SaoSectorsPerPacket(sectorSize);
  for (int32_t done = 0; done < sectors;) {
    if (StopBeforePacket()) return PhaseEnd::kStopped;
    // Deliver may have taken the last packet. The uncached thread leaves it here, so one buffer
    // serves its whole recording; the cached one hands it over and needs a new one.
    if (!packet_) packet_ = std::make_unique<TPacket>();
    TPacket& packet = *packet_;
    packet.Lba = lba_;
    // The last packet takes what is left: 300 sectors at 27 per packet make 11 full packets and
    // one of 3. With zero sectors the loop body never runs and the result is kDone.
    packet.SectorCount = std::min(perPacket, sectors - done);
    packet.ByteCount = packet.SectorCount * sectorSize;
    if (file) {
      // Raw sectors with sub-channel after them: the recorder takes the 2352 bytes before it.
      const auto size = static_cast<size_t>(sectorSize);
      if (file->ReadSectors(packet.Data.data(), size, packet.SectorCount, size)) {
        Log(file->FailureLine());
        return PhaseEnd::kFailed;
      }
    } else {
      FillZeroSectors(packet, track, sectorSize);
    }
    // All counters move before Deliver, since the packet reference may no longer be valid after
    // it. packet.Lba already holds the start address, and trackDone has to include this packet for
    // the progress display.
    lba_ += packet.SectorCount;
    done += packet.SectorCount;
    trackDone += packet.SectorCount;
    const PhaseEnd end = Deliver(packet_, trackDone, trackLength);
    if (end != PhaseEnd::kDone) return end;
  }
  return PhaseEnd::kDone;
}

bool SaoSession::SendTracks(std::string_view captionPrefix) {
  for (size_t i = 0; i < tracks_.size(); ++i) {
    TTrackImageData track;
    CopyOnUi([&] { track = tracks_[i]; });
    const std::string number = std::to_string(trackNumber_);
    status_.SetCaption(StatusCaption::kTrackProgress, std::string(captionPrefix) + number);
    const int32_t pregap = std::max(0, track.Pregap);
    const int32_t size = std::max(0, track.SizeInSectors);
    const int32_t postgap = std::max(0, track.Postgap);
    // The progress of all three parts is measured against this one length, with done running on
    // from pregap to postgap.
    const int32_t length = pregap + size + postgap;
    int32_t done = 0;

    if (pregap > 0) {
      Log(ProcessingPregapLine(trackNumber_, pregap));
      const PhaseEnd end = SendSectors(track, pregap, nullptr, done, length);
      if (end == PhaseEnd::kFailed) {
        Log(std::string(kLogErrorProcessingTrack) + number + std::string(kLogPauseSuffix));
        status_.SetError();
        return true;
      }
      // A stop is not an error: the flag stays as it is and no failure line is logged here.
      if (end == PhaseEnd::kStopped) return true;
      if (params_.debug) Log(std::string(kLogSectorsCached) + std::to_string(done));
    }

    Log(ProcessingTrackLine(trackNumber_, TrackModeName(track), size));
    TrackImageReader file;
    // Starting as kFailed lets a file that cannot be opened take the same error path as a failed
    // read or write.
    PhaseEnd end = PhaseEnd::kFailed;
    if (file.Open(track)) {
      Log(file.FailureLine());
    } else {
      end = SendSectors(track, size, &file, done, length);
      // The cue sheet counts the postgap into the track's last index.
      if (end == PhaseEnd::kDone) end = SendSectors(track, postgap, nullptr, done, length);
    }
    if (end == PhaseEnd::kFailed) {
      Log(std::string(kLogErrorProcessingTrack) + number);
      status_.SetError();
      return true;
    }
    if (end == PhaseEnd::kStopped) return true;
    if (params_.debug) Log(std::string(kLogSectorsCached) + std::to_string(done));
    ++trackNumber_;
    // Also asked after the last track, so a cancel arriving then still returns true although every
    // sector has gone out.
    if (StopAfterTrack()) return true;
  }
  return false;
}

TSAONoCacheThread::TSAONoCacheThread(const RecordingContext& context, const RecordingParams& params,
                                     std::span<const uint8_t> cueSheet,
                                     const std::vector<TTrackImageData>& tracks,
                                     int64_t totalSectors)
    : StatusWorker(context.ui, context.status),
      SaoSession(context, params, cueSheet, tracks, totalSectors) {}

void TSAONoCacheThread::Execute() {
  SetCurrentThreadPriority(params_.priority);
  if (PrepareSession(kLogExecutingCacheDisabled)) return;
  // The result is not needed: after a stop or a failure the recorder is still told to write out
  // what its buffer holds.
  SendTracks(kCaptionWritingTrack);
  Log(kLogSynchronizingCache);
  if (SynchronizeCache(scsi_, params_.drive.HaId, params_.drive.Target)) {
    Log(kLogSynchronizeCacheError);
  }
}

SaoSession::PhaseEnd TSAONoCacheThread::Deliver(std::unique_ptr<TPacket>& packet, int32_t trackDone,
                                                int32_t trackLength) {
  const TPacket& p = *packet;
  // In debug mode the log line takes the place of the write command, while the counting and
  // progress below go on as usual. The line shows written_ before this packet is added, so the
  // first one ends in sw:0.
  if (params_.debug) {
    Log(PacketLineUncached(p.Lba, p.SectorCount, p.ByteCount, written_));
  } else {
    TSenseInfo sense{};
    if (Write10(scsi_, params_.drive.HaId, params_.drive.Target, p.Lba, p.SectorCount,
                std::span<const uint8_t>(p.Data.data(), p.ByteCount), sense)) {
      Log(std::string(kWriteErrorAtSector) + std::to_string(p.Lba));
      Log(SenseHexText(sense));
      Log(SenseDescription(sense));
      status_.SetError();
      return PhaseEnd::kFailed;
    }
  }
  written_ += p.SectorCount;
  status_.ShowProgress(trackDone, trackLength, written_, totalSectors_,
                       params_.testWrite ? kTitleTest : kTitleBurn);
  return PhaseEnd::kDone;
}

TSAOCacheThread::TSAOCacheThread(const RecordingContext& context, const RecordingParams& params,
                                 TPacketList& packets, std::span<const uint8_t> cueSheet,
                                 const std::vector<TTrackImageData>& tracks, int64_t totalSectors)
    : CacheReader(context.ui, context.status, packets),
      SaoSession(context, params, cueSheet, tracks, totalSectors),
      writerTotal_(SaoSectorsToSend(tracks)) {}

bool TSAOCacheThread::ReadPackets() {
  // The reader works at normal priority, not at params_.priority, which only the uncached thread
  // applies to itself.
  SetCurrentThreadPriority(ThreadPriority::kNormal);
  if (PrepareSession(kLogExecutingCacheEnabled)) return true;
  const bool stopped = SendTracks(kCaptionBufferingTrack);
  // A writer not started yet is started at this thread's priority: DAO_Write runs at normal.
  if (WriterStarted()) SetCurrentThreadPriority(ThreadPriority::kIdle);
  return stopped;
}

SaoSession::PhaseEnd TSAOCacheThread::Deliver(std::unique_ptr<TPacket>& packet, int32_t trackDone,
                                              int32_t trackLength) {
  // A full cache means the recorder is the slow side: the reader waits at idle.
  const bool full = WriterStarted() && Packets().Count() > kCacheSlots - 1;
  if (full) SetCurrentThreadPriority(ThreadPriority::kIdle);
  // The packet leaves SendSectors here, so its buffer must not be used afterwards. The priority is
  // restored before the result is looked at, so a stop does not leave the thread at idle.
  const bool stopped = QueuePacket(std::move(packet));
  if (full) SetCurrentThreadPriority(ThreadPriority::kNormal);
  if (stopped) return PhaseEnd::kStopped;
  // Shows how much of the track is queued, not how much is recorded.
  Status().SetBar(StatusBar::kTrack, std::clamp(ProgressPercent(trackDone, trackLength), 0, 100));
  return PhaseEnd::kDone;
}

std::unique_ptr<WorkerThread> TSAOCacheThread::MakeWriter() {
  // Uses the sum over the tracks instead of the caller's totalSectors_, which need not include a
  // postgap added to complete a short track.
  return std::make_unique<DAO_Write>(Ui(), Status(), Packets(), scsi_, params_, writerTotal_);
}

std::unique_ptr<WorkerThread> MakeSaoThread(const RecordingContext& context,
                                            const RecordingParams& params,
                                            std::span<const uint8_t> cueSheet,
                                            const std::vector<TTrackImageData>& tracks,
                                            int64_t totalSectors, TPacketList* cache) {
  // A null cache selects the thread that writes for itself. A given list is passed on by reference
  // and must outlive the thread, which is returned without being started.
  if (cache) {
    return std::make_unique<TSAOCacheThread>(context, params, *cache, cueSheet, tracks,
                                             totalSectors);
  }
  return std::make_unique<TSAONoCacheThread>(context, params, cueSheet, tracks, totalSectors);
}

}  // namespace kl
