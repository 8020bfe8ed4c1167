/*
 * Sends finished packets to the recorder, or logs them in Debug mode, and closes the recording.
 * Begin comes first, Write once for each packet, and End last to flush the recorder's cache and
 * confirm the disc. Write returns true on failure, and FailureLine then gives the text for the
 * log. The error flag is set only in End, so whoever calls Write has to act on its result.
 */
#include "recording/dao_write.h"

#include <span>

#include "formats/calculations.h"
#include "recording/finish_steps.h"
#include "recording/recording_texts.h"
#include "recording/sao_tao_texts.h"
#include "scsi/mmc_commands.h"
#include "status/status_page.h"

namespace kl {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

// Reads exactly 16 bytes from block, which must not be null. The brackets enclose bytes 3 to 5 and
// 7 to 9.
std::string DaoPQBlockLine(int32_t lba, const uint8_t* block) {
  std::string line = "(" + std::to_string(lba) + ") ";
  for (int i = 0; i < 16; ++i) {
    // The high half comes first: a1h gives index 10, an "a", and then index 1, a "1".
    line += kHexDigits[block[i] >> 4];
    line += kHexDigits[block[i] & 0x0F];
    // Leaves before a separator is added, so the line has no trailing space.
    if (i == 15) break;
    if (i == 2 || i == 6) {
      line += " [";
    } else if (i == 5 || i == 9) {
      line += "] ";
    } else {
      line += ' ';
    }
  }
  return line;
}

void DaoPacketWriter::Begin(const RecordingLog& log, int64_t expected) {
  log(kLogExecuting);
  if (params_.debug) log(std::string(kLogTotalSectorsToWrite) + std::to_string(expected));
}

bool DaoPacketWriter::Write(const TPacket& packet, int64_t before, int waiting,
                            const RecordingLog& log, TSenseInfo& sense) {
  if (params_.debug) {
    if (queued_) {
      LogPacket(packet, before, waiting, log);
    } else if (method_ == RecordingMethod::kSessionAtOnce) {
      log(PacketLineUncached(packet.Lba, packet.SectorCount, packet.ByteCount, before));
    }
    // Debug mode reports success and leaves sense as the caller passed it.
    return false;
  }
  const ScsiResult written = ShownTo(
      boxes_,
      Write10(scsi_, params_.drive.HaId, params_.drive.Target, packet.Lba, packet.SectorCount,
              std::span<const uint8_t>(packet.Data.data(), static_cast<size_t>(packet.ByteCount))));
  // Notices are logged whether or not the command failed.
  for (const std::string& line : NoticeLogLines(written)) log(line);
  sense = written.sense;
  return written.failed();
}

void DaoPacketWriter::LogPacket(const TPacket& packet, int64_t before, int waiting,
                                const RecordingLog& log) {
  // The P-Q block can be found only in sectors of this size; others get the single line below. The
  // count is tested first to avoid dividing by zero.
  if (packet.SectorCount > 0 && packet.ByteCount / packet.SectorCount == kRawWithQSize) {
    for (int32_t k = 0; k < packet.SectorCount; ++k) {
      // The block follows the 2352 raw bytes of its sector: for k = 2 it starts at 2 * 2368 + 2352
      // = 7088.
      log(DaoPQBlockLine(
          packet.Lba + k,
          packet.Data.data() + static_cast<size_t>(k) * kRawWithQSize + kRawSectorSize));
    }
    return;
  }
  // The second address is one past the last sector: 27 sectors from 0 read "0 to 27".
  log("w  LBA: " + std::to_string(packet.Lba) + " to " +
      std::to_string(packet.Lba + packet.SectorCount) +
      "  s:" + std::to_string(packet.SectorCount) + " b:" + std::to_string(packet.ByteCount) +
      " qSize:" + std::to_string(waiting) + " sw:" + std::to_string(before));
}

std::string DaoPacketWriter::FailureLine(const TPacket& packet) const {
  // Disc-at-once without the cache says neither where nor which thread.
  if (!queued_ && method_ == RecordingMethod::kDiscAtOnce)
    return std::string(kLogWriteErrorCacheDisabled);
  return PacketWriter::FailureLine(packet);
}

void DaoPacketWriter::End(const RecordingLog& log, int64_t written) {
  if (queued_ && params_.debug) {
    log(std::string(kLogTotalSectorsWritten) + std::to_string(written));
  }
  // The flush step is called in every mode and also after a failure or Cancel; only the
  // confirmation below depends on how the recording went.
  if (FlushCacheStep(scsi_, boxes_, params_.drive, log)) {
    // A recording the user stopped ends as cancelled, whatever its flush left.
    if (!status_.CancelRequested()) status_.SetError();
    return;
  }
  // Nothing is recorded in Debug mode or a test write, and a recording that stopped early is
  // not one to confirm.
  if (params_.debug || params_.testWrite || status_.CancelRequested() || status_.ErrorOccurred()) {
    return;
  }
  if (ConfirmDiscStep(scsi_, boxes_, params_.drive, params_.nextSession, log)) status_.SetError();
}

}  // namespace kl
