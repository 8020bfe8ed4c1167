/*
 * Burns one track-at-once track, either on a single worker thread or with a reader and a writer,
 * as MakeTaoThread chooses by whether it is given a cache. Both ways begin with BeginTaoTrack,
 * which finds the track number and start address, and then draw packets from a TaoTrackSource.
 * Without the cache, Execute also writes each packet, synchronises the recorder and closes the
 * session after the last track; with it, ReadPackets only queues, and the TAO_Write made by
 * MakeWriter takes over from there. progressSectors_ holds what earlier tracks wrote, so the
 * totals run on from track to track.
 */
#include "recording/tao_threads.h"

#include <algorithm>
#include <functional>
#include <span>
#include <string>

#include "formats/calculations.h"
#include "recording/recording_texts.h"
#include "recording/sao_tao_texts.h"
#include "recording/tao_packets.h"
#include "recording/tao_write.h"
#include "recording/writer_threads.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {
namespace {

// Given as the track number to READ TRACK INFORMATION, it selects the track that is still to be
// written, whose next writable address is where this one begins.
constexpr uint32_t kInvisibleTrack = 0xFF;
// Disc information byte 6: the last track of the last session, the one now being written.
constexpr size_t kLastTrackInLastSession = 6;

// Filled in by BeginTaoTrack: number as soon as the disc information is read, lba only once the
// later steps have succeeded too.
struct TaoTrackStart {
  int32_t number = 0;
  int32_t lba = 0;
};

// What comes before the track's data, with or without the cache: the track's number, the write
// parameters when the mode changes, where the recorder takes the track, the size lines. True on
// failure, with its line logged and the error flag set.
bool BeginTaoTrack(TStatusPage& status, const ScsiContext& scsi, const RecordingParams& params,
                   const TTrackImageData& track, int32_t trackSize, std::string_view captionPrefix,
                   const std::function<void(std::string_view)>& log, TaoTrackStart& start) {
  const TDriveData& drive = params.drive;
  log(kLogReadingDiscInfo);
  TDiscInformation info;
  if (ReadDiscInformation(scsi, drive.HaId, drive.Target, info)) {
    status.SetError();
    log(kLogErrorReadingDiscInfo);
    return true;
  }
  start.number = info.Raw[kLastTrackInLastSession];
  status.SetCaption(StatusCaption::kTrackProgress,
                    std::string(captionPrefix) + std::to_string(start.number));
  if (track.ModeChange) {
    log(kLogSettingWriteParameters);
    if (ModeSelect10(scsi, drive, kMethodTAO, track.Mode, params.discType, params.testWrite,
                     params.nextSession)) {
      status.SetError();
      log(kLogErrorSettingWriteParameters);
      return true;
    }
  }
  log(kLogReadingNextTrackInfo);
  TTrackInformation next;
  if (ReadTrackInformation(scsi, drive.HaId, drive.Target, kInvisibleTrack, next)) {
    status.SetError();
    log(kLogErrorReadingNextTrackInfoTao);
    return true;
  }
  start.lba = static_cast<int32_t>(next.NextWritable);
  log(std::string(kLogStartLba) + std::to_string(start.lba));
  // Logged only when INDEX 00 sectors left out or a postgap added change the size: 1000 sectors
  // less 150 of INDEX 00, with no postgap, give 850.
  if (params.debug && trackSize != track.SizeInSectors) {
    log(std::string(kLogOriginalSize) + std::to_string(track.SizeInSectors));
    log(std::string(kLogAdjustedSize) + std::to_string(trackSize));
  }
  log(ProcessingTrackLine(start.number, TrackModeName(track), trackSize));
  return false;
}

std::string TitlePrefix(const RecordingParams& params) {
  return std::string(params.testWrite ? kTitleTest : kTitleBurn);
}

}  // namespace

// params_ and track_ are copies, so the thread does not depend on the caller's objects while it
// runs.
TTAONoCacheThread::TTAONoCacheThread(const RecordingContext& context, const RecordingParams& params,
                                     int32_t progressSectors, int64_t taoTotalSectors,
                                     bool lastTrack, const TTrackImageData& track)
    : StatusWorker(context.ui, context.status),
      status_(context.status),
      scsi_(context.scsi),
      params_(params),
      progressSectors_(progressSectors),
      taoTotalSectors_(taoTotalSectors),
      lastTrack_(lastTrack),
      track_(track) {}

void TTAONoCacheThread::Log(std::string_view line) {
  status_.Log(std::string(kReaderLogPrefix) + std::string(line));
}

// Reading and writing alternate on this one thread. A failure in BeginTaoTrack returns at once,
// since no data has gone out; later failures and a cancel leave the loop but still pass through
// the synchronising step and the update of ProgressSectors.
void TTAONoCacheThread::Execute() {
  SetCurrentThreadPriority(params_.priority);
  Log(kLogExecuting);
  TaoTrackSource source(track_);
  const int32_t size = source.Size();
  TaoTrackStart start;
  if (BeginTaoTrack(
          status_, scsi_, params_, track_, size, kCaptionWritingTrack,
          [this](std::string_view line) { Log(line); }, start)) {
    return;
  }

  const TDriveData& drive = params_.drive;
  const std::string titlePrefix = TitlePrefix(params_);
  // Built once and refilled: without the cache a packet goes out before the next is read.
  auto packet = std::make_unique<TPacket>();
  int32_t counter = 0;
  int32_t lba = start.lba;
  // counter counts this track alone, running the whole recording: after 5000 earlier sectors, a
  // first packet of 13 makes them 13 and 5013.
  int64_t running = progressSectors_;
  bool failed = false;
  // A failed open does not return: it skips the loop through the flag, so that the steps after it,
  // the track's error line among them, still run.
  if (source.Open()) {
    Log(source.FailureLine());
    status_.SetError();
    failed = true;
  }
  while (!failed && counter < size && !status_.CancelRequested()) {
    // The last packet may be short: a track of 300 sectors at 13 per packet goes out as 23 full
    // packets (299 sectors) and one of a single sector.
    const int32_t sectors = std::min(source.SectorsPerPacket(), size - counter);
    if (source.Fill(*packet, lba, sectors)) {
      Log(source.FailureLine());
      status_.SetError();
      failed = true;
      break;
    }
    // In debug mode the packet is logged in place of the WRITE; running is still the total before
    // this packet.
    if (params_.debug) {
      Log(PacketLineUncached(lba, sectors, packet->ByteCount, running));
    } else {
      TSenseInfo sense{};
      if (Write12(scsi_, drive.HaId, drive.Target, lba, sectors,
                  std::span<const uint8_t>(packet->Data.data(), packet->ByteCount), sense)) {
        // The address logged is the packet's first sector; the sector that failed may lie further
        // on in it.
        Log(std::string(kWriteErrorAtSector) + std::to_string(lba));
        Log(SenseHexText(sense));
        Log(SenseDescription(sense));
        status_.SetError();
        failed = true;
        break;
      }
    }
    // Advanced only after the packet went out, so a failed packet is not counted in running or in
    // ProgressSectors.
    lba += sectors;
    counter += sectors;
    running += sectors;
    status_.ShowProgress(counter, size, running, taoTotalSectors_, titlePrefix);
  }
  source.Close();
  packet.reset();

  Log(kLogSynchronizingCache);
  if (SynchronizeCache(scsi_, drive.HaId, drive.Target)) Log(kLogSynchronizeCacheError);
  // The running total, not the track's own count, is left behind for the next track to count on
  // from.
  status_.ProgressSectors = static_cast<int32_t>(running);
  if (!status_.CancelRequested() && !status_.ErrorOccurred()) {
    // Earlier tracks leave the session open for those that follow, and a test write has recorded
    // nothing to close.
    if (lastTrack_ && !params_.testWrite) {
      Log(kLogClosingSession);
      if (CloseTrackSession(scsi_, drive.HaId, drive.Target)) {
        Log(kLogCloseSessionError);
        status_.SetError();
      }
    }
    if (params_.debug) Log(std::string(kLogSectorsCached) + std::to_string(counter));
  }
  // Comes after the synchronising, so the track's error line follows the line of the cause and
  // those of the flush.
  if (failed) {
    Log(std::string(kLogErrorProcessingTrack) + std::to_string(start.number));
    status_.SetError();
  }
}

TTAOCacheThread::TTAOCacheThread(const RecordingContext& context, const RecordingParams& params,
                                 TPacketList& packets, int32_t progressSectors,
                                 int64_t taoTotalSectors, bool lastTrack,
                                 const TTrackImageData& track)
    : CacheReader(context.ui, context.status, packets),
      scsi_(context.scsi),
      params_(params),
      progressSectors_(progressSectors),
      taoTotalSectors_(taoTotalSectors),
      lastTrack_(lastTrack),
      track_(track) {}

// Always returns true, ReadPackets' value for failure, so that a caller can log, set the flag and
// leave in one statement.
bool TTAOCacheThread::TrackFailed(std::string_view line, int32_t trackNumber) {
  Log(line);
  Log(std::string(kLogErrorProcessingTrack) + std::to_string(trackNumber));
  Status().SetError();
  return true;
}

// Returns true on a failure or a stop, and false only when the whole track has been queued.
bool TTAOCacheThread::ReadPackets() {
  // Reading runs far ahead of the recorder: it yields to everything else.
  SetCurrentThreadPriority(ThreadPriority::kLowest);
  Log(kLogExecuting);
  TaoTrackSource source(track_);
  trackSize_ = source.Size();
  TaoTrackStart start;
  if (BeginTaoTrack(
          Status(), scsi_, params_, track_, trackSize_, kCaptionBufferingTrack,
          [this](std::string_view line) { Log(line); }, start)) {
    return true;
  }
  if (source.Open()) return TrackFailed(source.FailureLine(), start.number);

  int32_t counter = 0;
  int32_t lba = start.lba;
  while (counter < trackSize_ && !StopRequested()) {
    const int32_t sectors = std::min(source.SectorsPerPacket(), trackSize_ - counter);
    // A new packet for each pass, because the queue takes ownership and the reader may fill
    // several before the writer uses the first.
    auto packet = std::make_unique<TPacket>();
    if (source.Fill(*packet, lba, sectors)) {
      return TrackFailed(source.FailureLine(), start.number);
    }
    lba += sectors;
    counter += sectors;
    // A full cache means the recorder is the slow side: the reader waits at idle.
    const bool full = WriterStarted() && Packets().Count() > kCacheSlots - 1;
    if (full) SetCurrentThreadPriority(ThreadPriority::kIdle);
    const bool stopped = QueuePacket(std::move(packet));
    // The idle priority covers just the one wait in QueuePacket; the next file read runs at the
    // lowest priority again.
    if (full) SetCurrentThreadPriority(ThreadPriority::kLowest);
    if (stopped) return true;
    // Counts sectors queued, not sectors written, so this bar runs ahead of the recorder.
    Status().SetBar(StatusBar::kTrack, std::clamp(ProgressPercent(counter, trackSize_), 0, 100));
  }
  source.Close();
  // From here on the reader only waits for its writer (TAO_Write sets its own priority).
  SetCurrentThreadPriority(ThreadPriority::kIdle);
  // Short of the full size only when a stop request ended the loop.
  return counter < trackSize_;
}

// trackSize_ is set early in ReadPackets, so the writer has to be made after that; before it, the
// size passed on would be 0.
std::unique_ptr<WorkerThread> TTAOCacheThread::MakeWriter() {
  return std::make_unique<TAO_Write>(Ui(), Status(), Packets(), scsi_, params_, trackSize_,
                                     progressSectors_, taoTotalSectors_, lastTrack_);
}

// A null cache selects the thread that reads and writes by itself. A cache that is given is used
// by reference, not owned, and must outlive the thread.
std::unique_ptr<WorkerThread> MakeTaoThread(const RecordingContext& context,
                                            const RecordingParams& params, int32_t progressSectors,
                                            int64_t taoTotalSectors, bool lastTrack,
                                            const TTrackImageData& track, TPacketList* cache) {
  if (cache) {
    return std::make_unique<TTAOCacheThread>(context, params, *cache, progressSectors,
                                             taoTotalSectors, lastTrack, track);
  }
  return std::make_unique<TTAONoCacheThread>(context, params, progressSectors, taoTotalSectors,
                                             lastTrack, track);
}

}  // namespace kl
