#include "recording/tao_write.h"

#include <algorithm>
#include <span>

#include "formats/calculations.h"
#include "recording/recording_texts.h"
#include "recording/sao_tao_texts.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {

TAO_Write::TAO_Write(UiThread& ui, TStatusPage& status, TPacketList& packets,
                     const ScsiContext& scsi, const RecordingParams& params, int32_t trackSize,
                     int32_t progressSectors, int64_t taoTotalSectors, bool lastTrack)
    : CacheWriter(ui, status, packets, trackSize),
      scsi_(scsi),
      params_(params),
      progressSectors_(progressSectors),
      taoTotalSectors_(taoTotalSectors),
      lastTrack_(lastTrack),
      runningTotal_(progressSectors) {}

void TAO_Write::WritingStarted() {
  // Created by a reader that runs at lowest priority, the thread starts there too.
  SetCurrentThreadPriority(params_.priority);
  Log(kLogExecuting);
  if (params_.debug) Log(std::string(kLogTotalSectorsToWrite) + std::to_string(taoTotalSectors_));
}

bool TAO_Write::WritePacket(const TPacket& packet) {
  if (params_.debug) {
    Log(PacketLineCached(packet.Lba, packet.SectorCount, packet.ByteCount,
                         runningTotal_ + packet.SectorCount));
    return false;
  }
  return Write12(scsi_, params_.drive.HaId, params_.drive.Target, packet.Lba, packet.SectorCount,
                 std::span<const uint8_t>(packet.Data.data(), packet.ByteCount), sense_);
}

std::vector<std::string> TAO_Write::WriteFailureLines() {
  return {SenseHexText(sense_), std::string(SenseDescription(sense_))};
}

void TAO_Write::PacketWritten(int64_t sectorsWritten) {
  runningTotal_ = progressSectors_ + sectorsWritten;
  Status().ShowTotalProgress(runningTotal_, taoTotalSectors_,
                             params_.testWrite ? kTitleTest : kTitleBurn);
}

void TAO_Write::WritingEnded() {
  TStatusPage& status = Status();
  if (params_.debug) Log(std::string(kLogTotalSectorsWritten) + std::to_string(runningTotal_));
  Log(kLogSynchronizingCache);
  if (SynchronizeCache(scsi_, params_.drive.HaId, params_.drive.Target)) {
    Log(kLogSynchronizeCacheError);
  }
  status.ProgressSectors = static_cast<int32_t>(runningTotal_);
  if (status.CancelRequested() || status.ErrorOccurred() || status.WriterFailed()) return;
  if (!lastTrack_ || params_.testWrite) return;
  Log(kLogClosingSession);
  if (CloseTrackSession(scsi_, params_.drive.HaId, params_.drive.Target)) {
    Log(kLogCloseSessionError);
    status.SetWriterFailed();
    status.SetError();
  }
}

}  // namespace kl
