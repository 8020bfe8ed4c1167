// The writer of a cached raw recording (disc-at-once, and session-at-once, whose reader starts
// it too): writes the queued packets in order with WRITE(10), one command a packet, and
// synchronises the recorder's cache at the end. In Debug mode nothing is written: each packet
// is logged instead, sector by sector with its P-Q block when it carries 2368-byte sectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/cache_writer.h"
#include "recording/recording_params.h"
#include "scsi/sense_info.h"

namespace kl {

// "(-11634) 01 00 01 [00 00 00] 00 [01 00 00] a1 4e 00 00 00 00": a sector's address and its
// P-Q block, the two times in brackets.
std::string DaoPQBlockLine(int32_t lba, const uint8_t* block);

class DAO_Write : public CacheWriter {
 public:
  DAO_Write(UiThread& ui, TStatusPage& status, TPacketList& packets, const ScsiContext& scsi,
            const RecordingParams& params, int64_t writerTotal);
  ~DAO_Write() override { WaitFor(); }

 protected:
  void WritingStarted() override;
  bool WritePacket(const TPacket& packet) override;
  std::vector<std::string> WriteFailureLines() override;
  void PacketWritten(int64_t sectorsWritten) override;
  void WritingEnded() override;

 private:
  void LogPacket(const TPacket& packet);

  TPacketList& packets_;
  ScsiContext scsi_;
  RecordingParams params_;
  int64_t writerTotal_;
  int64_t written_ = 0;
  TSenseInfo sense_;
};

}  // namespace kl
