/*
 * Drains the packet cache on the writer's thread: each pass waits for a head packet, hands it to
 * the derived writer's hook and, once written, removes it and reports progress. A failed write
 * raises the status flags and leaves its packet queued.
 */
#include "recording/cache_writer.h"

namespace kl {

CacheWriter::CacheWriter(UiThread& ui, TStatusPage& status, TPacketList& packets,
                         int64_t sectorsToWrite)
    : StatusWorker(ui, status),
      status_(status),
      packets_(packets),
      fillBar_(ui, status, packets),
      sectorsToWrite_(sectorsToWrite) {}

void CacheWriter::Log(std::string_view line) {
  status_.Log(std::string(kWriterLogPrefix) + std::string(line));
}

bool CacheWriter::WaitForPacket() {
  while (packets_.Count() == 0) {
    if (StopRequested()) return false;
    packets_.WaitForPacket(kCachePollInterval);
  }
  // Checked again with a packet at hand, so that after Cancel or an error the packets still queued
  // are not sent.
  return !StopRequested();
}

void CacheWriter::Execute() {
  WritingStarted();
  int64_t written = 0;
  while (written < sectorsToWrite_) {
    if (!WaitForPacket()) break;
    // Only this thread removes packets, so the head stays valid outside the list's lock.
    const TPacket& packet = *packets_.First();
    if (WritePacket(packet)) {
      Log(std::string(kWriteErrorAtSector) + std::to_string(packet.Lba));
      for (const std::string& line : WriteFailureLines()) Log(line);
      status_.SetWriterFailed();
      status_.SetError();
      break;
    }
    // Read before DeleteFirst, because `packet` refers to the head that call removes.
    written += packet.SectorCount;
    packets_.DeleteFirst();
    ShowCacheFill();
    PacketWritten(written);
  }
  WritingEnded();
}

void CacheWriter::ShowCacheFill() {
  fillBar_.Changed();
}

}  // namespace kl
