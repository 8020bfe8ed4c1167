#include "recording/dao_write.h"

#include <algorithm>
#include <span>

#include "formats/calculations.h"
#include "recording/recording_texts.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {

DAO_Write::DAO_Write(UiThread& ui, TStatusPage& status, TPacketList& packets,
                     const ScsiContext& scsi, const RecordingParams& params, int64_t writerTotal)
    : CacheWriter(ui, status, packets, writerTotal),
      packets_(packets),
      scsi_(scsi),
      params_(params),
      writerTotal_(writerTotal) {}

void DAO_Write::WritingStarts() {
  Log(kLogExecuting);
  if (params_.debug) Log(std::string(kLogTotalSectorsToWrite) + std::to_string(writerTotal_));
}

bool DAO_Write::WritePacket(const TPacket& packet) {
  if (params_.debug) {
    Log("w  LBA: " + std::to_string(packet.Lba) + " to " +
        std::to_string(int64_t{packet.Lba} + packet.SectorCount) +
        "  s:" + std::to_string(packet.SectorCount) + " b:" + std::to_string(packet.ByteCount) +
        " qSize:" + std::to_string(packets_.Count()) + " sw:" + std::to_string(written_));
    return false;
  }
  return Write10(scsi_, params_.drive.HaId, params_.drive.Target, packet.Lba, packet.SectorCount,
                 std::span<const uint8_t>(packet.Data.data(), packet.ByteCount), sense_);
}

std::vector<std::string> DAO_Write::WriteFailureLines() {
  return {SenseHexText(sense_), std::string(SenseDescription(sense_))};
}

void DAO_Write::PacketWritten(int64_t sectorsWritten) {
  written_ = sectorsWritten;
  const int percent = std::clamp(ProgressPercent(written_, writerTotal_), 0, 100);
  Status().SetBar(StatusBar::kTotal, percent);
  Status().SetTitle(std::string(params_.testWrite ? kTitleTest : kTitleBurn) +
                    std::to_string(percent) + std::string(kTitleSuffix));
}

void DAO_Write::WritingEnded() {
  if (params_.debug) Log(std::string(kLogTotalSectorsWritten) + std::to_string(written_));
  Log(kLogSynchronizingCache);
  if (SynchronizeCache(scsi_, params_.drive.HaId, params_.drive.Target)) {
    Log(kLogSynchronizeCacheError);
  }
}

}  // namespace kl
