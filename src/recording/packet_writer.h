// What writing a packet to the recorder is for one recording method: the WRITE command (or in
// Debug mode the packet's lines instead), what comes before the first packet of a writer thread
// and after the last. Both sinks use it; a writer made for the cache says so at construction,
// as the lines differ.
#pragma once

#include <cstdint>
#include <string>

#include "platform/thread_priority.h"
#include "recording/packet.h"
#include "recording/recording_log.h"
#include "scsi/sense_info.h"

namespace kl {

class PacketWriter {
 public:
  virtual ~PacketWriter() = default;

  // The cache's writer thread: its priority and its first lines.
  virtual ThreadPriority WriterPriority() const = 0;
  virtual void Begin(const RecordingLog& log, int64_t expected) = 0;
  // Sends one packet; true = failed, with the recorder's answer in `sense`. `before`: sectors
  // written before it, earlier tracks included; `waiting`: packets in the cache with it (0
  // without the cache).
  [[nodiscard]] virtual bool Write(const TPacket& packet, int64_t before, int waiting,
                                   const RecordingLog& log, TSenseInfo& sense) = 0;
  // The first line of a failed write of the packet.
  virtual std::string FailureLine(const TPacket& packet) const {
    return std::string(kWriteErrorAtSector) + std::to_string(packet.Lba);
  }
  // After the last packet or a stop, however it came: synchronising the recorder's cache and
  // what follows. `written`: every sector written, earlier tracks included.
  virtual void End(const RecordingLog& log, int64_t written) = 0;
};

}  // namespace kl
