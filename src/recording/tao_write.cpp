#include "recording/tao_write.h"

#include <span>
#include <string>

#include "recording/recording_texts.h"
#include "recording/sao_tao_texts.h"
#include "scsi/mmc_commands.h"

namespace kl {

void TaoPacketWriter::Begin(const RecordingLog& log, int64_t expected) {
  log(kLogExecuting);
  if (params_.debug) log(std::string(kLogTotalSectorsToWrite) + std::to_string(expected));
}

bool TaoPacketWriter::Write(const TPacket& packet, int64_t before, int /*waiting*/,
                            const RecordingLog& log, TSenseInfo& sense) {
  if (params_.debug) {
    log(queued_ ? PacketLineCached(packet.Lba, packet.SectorCount, packet.ByteCount,
                                   before + packet.SectorCount)
                : PacketLineUncached(packet.Lba, packet.SectorCount, packet.ByteCount, before));
    return false;
  }
  const ScsiResult written =
      ShownTo(boxes_, Write10(scsi_, params_.drive.HaId, params_.drive.Target, packet.Lba,
                              packet.SectorCount,
                              std::span<const uint8_t>(packet.Data.data(), packet.ByteCount)));
  for (const std::string& line : NoticeLogLines(written)) log(line);
  sense = written.sense;
  return written.failed();
}

bool TaoPacketWriter::CloseSession(const RecordingLog& log) {
  if (!lastTrack_ || params_.testWrite) return false;
  log(kLogClosingSession);
  if (ShownTo(boxes_, CloseTrackSession(scsi_, params_.drive.HaId, params_.drive.Target)).ok()) {
    return false;
  }
  log(kLogCloseSessionError);
  return true;
}

void TaoPacketWriter::End(const RecordingLog& log, int64_t written) {
  if (queued_ && params_.debug) {
    log(std::string(kLogTotalSectorsWritten) + std::to_string(written));
  }
  log(kLogSynchronizingCache);
  if (ShownTo(boxes_, SynchronizeCache(scsi_, params_.drive.HaId, params_.drive.Target)).failed()) {
    log(kLogSynchronizeCacheError);
  }
  status_.ProgressSectors = static_cast<int32_t>(written);
  if (status_.CancelRequested() || status_.ErrorOccurred()) return;
  if (queued_) {
    if (status_.WriterFailed()) return;
    if (CloseSession(log)) {
      status_.SetWriterFailed();
      status_.SetError();
    }
    return;
  }
  if (CloseSession(log)) status_.SetError();
  if (params_.debug) {
    log(std::string(kLogSectorsCached) + std::to_string(written - progressSectors_));
  }
}

}  // namespace kl
