/*
 * Takes the packets of one track to the recorder and ends the track. Begin logs, Write sends or,
 * in debug mode, logs each packet, and End flushes the recorder's cache before it confirms the
 * track and closes the session. Write notes the first packet's address in firstLba_, which Confirm
 * needs afterwards. Write, Confirm and CloseSession return true on failure.
 */
#include "recording/tao_write.h"

#include <span>
#include <string>

#include "recording/finish_steps.h"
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
  // Kept from the first packet only; being optional, it tells address 0 from no packet at all.
  if (!firstLba_) firstLba_ = packet.Lba;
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

bool TaoPacketWriter::Confirm(const RecordingLog& log) {
  // Nothing is recorded in Debug mode or a test write.
  if (params_.debug || params_.testWrite || !firstLba_) return false;
  return ConfirmTrackStep(scsi_, boxes_, params_.drive, *firstLba_, log);
}

bool TaoPacketWriter::CloseSession(const RecordingLog& log) {
  if (!lastTrack_ || params_.testWrite) return false;
  if (CloseSessionStep(scsi_, boxes_, params_.drive, log)) return true;
  // A debug run has put no data on the disc, so its completeness is not asked about.
  if (params_.debug) return false;
  return ConfirmDiscStep(scsi_, boxes_, params_.drive, params_.nextSession, log);
}

void TaoPacketWriter::End(const RecordingLog& log, int64_t written) {
  if (queued_ && params_.debug) {
    log(std::string(kLogTotalSectorsWritten) + std::to_string(written));
  }
  // A track the user stopped ends as cancelled, whatever its flush left.
  if (FlushCacheStep(scsi_, boxes_, params_.drive, log) && !status_.CancelRequested()) {
    status_.SetError();
  }
  status_.ProgressSectors = static_cast<int32_t>(written);
  if (status_.CancelRequested() || status_.ErrorOccurred()) return;
  if (queued_) {
    if (status_.WriterFailed()) return;
    // Confirm goes first: if the track is not confirmed, the || leaves the session unclosed.
    if (Confirm(log) || CloseSession(log)) {
      status_.SetWriterFailed();
      status_.SetError();
    }
    return;
  }
  if (Confirm(log) || CloseSession(log)) status_.SetError();
  if (params_.debug) {
    // written includes earlier tracks: 5300 less 5000 gives this track's 300.
    log(std::string(kLogSectorsCached) + std::to_string(written - progressSectors_));
  }
}

}  // namespace kl
