/*
 * Runs a disc-at-once recording on a worker thread, either writing each packet at once or queueing
 * it for a second thread. The order of the phases comes from DaoPhases, and the two classes supply
 * its hooks for logging, stopping and sending. MakeDaoThread chooses between them by whether it is
 * given a packet list. They also end differently: the direct thread synchronises the recorder's
 * cache itself, while the queueing one drops to idle priority and leaves the writing to DAO_Write.
 */
#include "recording/dao_threads.h"

#include <algorithm>
#include <string>

#include "formats/calculations.h"
#include "platform/thread_priority.h"
#include "recording/dao_write.h"
#include "recording/recording_texts.h"
#include "recording/writer_threads.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {

TDAONoCacheThread::TDAONoCacheThread(const RecordingContext& context, const RecordingParams& params,
                                     std::span<const uint8_t> leadInToc,
                                     const std::vector<TTrackImageData>& tracks)
    : StatusWorker(context.ui, context.status),
      DaoPhases(context, params, leadInToc, tracks, false) {}

void TDAONoCacheThread::DaoLog(std::string_view line) {
  Context().status.Log(std::string(kReaderLogPrefix) + std::string(line));
}

bool TDAONoCacheThread::DaoStopRequested() {
  return Context().status.CancelRequested();
}

void TDAONoCacheThread::Execute() {
  SetCurrentThreadPriority(Params().priority);
  // When RunPhases returns false the thread ends here, without sending the recorder a synchronise
  // command.
  if (!RunPhases()) return;
  // Also after a failure or Cancel: what the recorder holds is finished either way.
  DaoLog(kLogSynchronizingCache);
  const TDriveData& drive = Params().drive;
  if (SynchronizeCache(Context().scsi, drive.HaId, drive.Target)) {
    DaoLog(kLogSynchronizeCacheError);
  }
}

// Owns the packet, which is freed on return. A failed write sets the error flag and logs the sense
// data before kFailed goes back to the phases.
DaoPhases::PacketEnd TDAONoCacheThread::DaoSend(std::unique_ptr<TPacket> packet, int64_t phaseDone,
                                                int64_t phaseLength) {
  TStatusPage& status = Context().status;
  // ProgressSectors adds up over the whole recording, while phaseDone and phaseLength describe the
  // current phase only. The packet is counted before its command, so the total shown includes the
  // one being written.
  status.ProgressSectors += packet->SectorCount;
  status.ShowProgress(phaseDone, phaseLength, status.ProgressSectors, WriterTotal(),
                      Params().testWrite ? kTitleTest : kTitleBurn);
  // Comes after the progress display, so a Debug run moves the bars although nothing is written.
  if (Params().debug) return PacketEnd::kSent;
  const TDriveData& drive = Params().drive;
  if (Write10(Context().scsi, drive.HaId, drive.Target, packet->Lba, packet->SectorCount,
              std::span<const uint8_t>(packet->Data.data(), static_cast<size_t>(packet->ByteCount)),
              sense_)) {
    status.SetError();
    DaoLog(kLogWriteErrorCacheDisabled);
    DaoLog(SenseHexText(sense_));
    DaoLog(SenseDescription(sense_));
    return PacketEnd::kFailed;
  }
  return PacketEnd::kSent;
}

TDAOCacheThread::TDAOCacheThread(const RecordingContext& context, const RecordingParams& params,
                                 std::span<const uint8_t> leadInToc,
                                 const std::vector<TTrackImageData>& tracks, TPacketList& cache)
    : CacheReader(context.ui, context.status, cache),
      DaoPhases(context, params, leadInToc, tracks, true) {}

// The result is inverted: true means the recording was not queued completely. LeadOutQueued is
// asked only if RunPhases returned true.
bool TDAOCacheThread::ReadPackets() {
  SetCurrentThreadPriority(Params().priority);
  const bool complete = RunPhases() && LeadOutQueued();
  // From here on the reader only waits for its writer.
  SetCurrentThreadPriority(ThreadPriority::kIdle);
  return !complete;
}

std::unique_ptr<WorkerThread> TDAOCacheThread::MakeWriter() {
  return std::make_unique<DAO_Write>(Ui(), Status(), Packets(), Context().scsi, Params(),
                                     WriterTotal());
}

DaoPhases::PacketEnd TDAOCacheThread::DaoSend(std::unique_ptr<TPacket> packet, int64_t phaseDone,
                                              int64_t phaseLength) {
  // A packet that the queue does not take ends the phase as stopped, not failed, and the bar stays
  // where it was.
  if (QueuePacket(std::move(packet))) return PacketEnd::kStopped;
  Status().SetBar(StatusBar::kTrack, std::clamp(ProgressPercent(phaseDone, phaseLength), 0, 100));
  return PacketEnd::kSent;
}

// The packet list is passed on by reference, so it stays the caller's and has to outlive the
// thread that uses it.
std::unique_ptr<WorkerThread> MakeDaoThread(const RecordingContext& context,
                                            const RecordingParams& params,
                                            std::span<const uint8_t> leadInToc,
                                            const std::vector<TTrackImageData>& tracks,
                                            int64_t /*totalSectors*/, TPacketList* cache) {
  // The writer's count comes from the track list itself (what the phases queue), so that it
  // can never wait for sectors no phase sends.
  if (cache) return std::make_unique<TDAOCacheThread>(context, params, leadInToc, tracks, *cache);
  return std::make_unique<TDAONoCacheThread>(context, params, leadInToc, tracks);
}

}  // namespace kl
