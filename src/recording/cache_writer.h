// The writer thread of a recording with the software cache: takes the packets in queue order and
// hands each one to the recorder, until it has written the sectors it was given, Cancel is
// pressed or the error flag is set. What a write is (the method's WRITE command, or in Debug mode
// a log of the packet instead) and what follows the loop (synchronising the recorder's cache,
// closing a session) belong to the method's writer, which derives from this class.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recording/cache_fill_bar.h"
#include "recording/packet_list.h"
#include "status/status_worker.h"

namespace kl {

// The writer's log prefix and the first line of a failed write (followed by the packet's Lba).
inline constexpr std::string_view kWriterLogPrefix = "Thread2: ";
inline constexpr std::string_view kWriteErrorAtSector = "Write Error @ Sector ";

class CacheWriter : public StatusWorker {
 protected:
  CacheWriter(UiThread& ui, TStatusPage& status, TPacketList& packets, int64_t sectorsToWrite);

  // On the writer's own thread before the first packet: its priority, its first lines.
  virtual void WritingStarted() {}
  // Sends one packet to the recorder; true when the write failed.
  virtual bool WritePacket(const TPacket& packet) = 0;
  // The lines that explain the last failed write (the sense lines); logged after the
  // "Write Error @ Sector" line.
  virtual std::vector<std::string> WriteFailureLines() { return {}; }
  // After each packet has left the cache and the cache bar is updated: the total bar and the
  // title.
  virtual void PacketWritten(int64_t /*sectorsWritten*/) {}
  // After the loop, however it was left: synchronising the recorder's cache.
  virtual void WritingEnded() {}

  void Log(std::string_view line);
  TStatusPage& Status() { return status_; }

 private:
  void Execute() final;
  // Waits for a packet; false when Cancel or an error ends the wait.
  bool WaitForPacket();
  // The write cache bar, after each change of the cache.
  void ShowCacheFill();
  bool StopRequested() const { return status_.CancelRequested() || status_.ErrorOccurred(); }

  TStatusPage& status_;
  TPacketList& packets_;
  CacheFillBar fillBar_;
  int64_t sectorsToWrite_;
};

}  // namespace kl
