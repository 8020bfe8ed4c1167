#include "recording/dao_write.h"

#include <span>

#include "formats/calculations.h"
#include "platform/thread_priority.h"
#include "recording/recording_texts.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

std::string DaoPQBlockLine(int32_t lba, const uint8_t* block) {
  std::string line = "(" + std::to_string(lba) + ") ";
  for (int i = 0; i < 16; ++i) {
    line += kHexDigits[block[i] >> 4];
    line += kHexDigits[block[i] & 0x0F];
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

DAO_Write::DAO_Write(UiThread& ui, TStatusPage& status, TPacketList& packets,
                     const ScsiContext& scsi, const RecordingParams& params, int64_t writerTotal)
    : CacheWriter(ui, status, packets, writerTotal),
      packets_(packets),
      scsi_(scsi),
      params_(params),
      writerTotal_(writerTotal) {}

void DAO_Write::WritingStarted() {
  SetCurrentThreadPriority(ThreadPriority::kNormal);
  Log(kLogExecuting);
  if (params_.debug) Log(std::string(kLogTotalSectorsToWrite) + std::to_string(writerTotal_));
}

bool DAO_Write::WritePacket(const TPacket& packet) {
  if (params_.debug) {
    LogPacket(packet);
    return false;
  }
  return Write10(
      scsi_, params_.drive.HaId, params_.drive.Target, packet.Lba, packet.SectorCount,
      std::span<const uint8_t>(packet.Data.data(), static_cast<size_t>(packet.ByteCount)), sense_);
}

void DAO_Write::LogPacket(const TPacket& packet) {
  if (packet.SectorCount > 0 && packet.ByteCount / packet.SectorCount == kRawWithQSize) {
    for (int32_t k = 0; k < packet.SectorCount; ++k) {
      Log(DaoPQBlockLine(
          packet.Lba + k,
          packet.Data.data() + static_cast<size_t>(k) * kRawWithQSize + kRawSectorSize));
    }
    return;
  }
  Log("w  LBA: " + std::to_string(packet.Lba) + " to " +
      std::to_string(packet.Lba + packet.SectorCount) +
      "  s:" + std::to_string(packet.SectorCount) + " b:" + std::to_string(packet.ByteCount) +
      " qSize:" + std::to_string(packets_.Count()) + " sw:" + std::to_string(written_));
}

std::vector<std::string> DAO_Write::WriteFailureLines() {
  return {SenseHexText(sense_), std::string(SenseDescription(sense_))};
}

void DAO_Write::PacketWritten(int64_t sectorsWritten) {
  written_ = sectorsWritten;
  Status().ShowTotalProgress(written_, writerTotal_, params_.testWrite ? kTitleTest : kTitleBurn);
}

void DAO_Write::WritingEnded() {
  if (params_.debug) Log(std::string(kLogTotalSectorsWritten) + std::to_string(written_));
  Log(kLogSynchronizingCache);
  if (SynchronizeCache(scsi_, params_.drive.HaId, params_.drive.Target)) {
    Log(kLogSynchronizeCacheError);
  }
}

}  // namespace kl
