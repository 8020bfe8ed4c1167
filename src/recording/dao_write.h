// The writer of a cached disc-at-once or session-at-once recording: writes the queued packets
// with WRITE(10) until it has written the sectors it was given, then synchronises the
// recorder's cache.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/cache_writer.h"
#include "recording/recording_params.h"
#include "scsi/sense_info.h"

namespace kl {

class DAO_Write : public CacheWriter {
 public:
  DAO_Write(UiThread& ui, TStatusPage& status, TPacketList& packets, const ScsiContext& scsi,
            const RecordingParams& params, int64_t writerTotal);
  ~DAO_Write() override { WaitFor(); }

 protected:
  void WritingStarts() override;
  bool WritePacket(const TPacket& packet) override;
  std::vector<std::string> WriteFailureLines() override;
  void PacketWritten(int64_t sectorsWritten) override;
  void WritingEnded() override;

 private:
  TPacketList& packets_;
  ScsiContext scsi_;
  RecordingParams params_;
  int64_t writerTotal_;
  int64_t written_ = 0;
  TSenseInfo sense_{};
};

}  // namespace kl
