// The software write cache: a first-in-first-out queue of packets between a recording's reader
// thread and its writer thread, which either side can close. The queue owns what it holds:
// taking a packet off, or destroying the queue, frees it.
//
// Nobody polls: a reader facing a full queue and a writer facing an empty one sleep on a
// condition variable until the other side changes the queue or closes it. The reader closes it
// when it has queued its last packet (the writer then writes what is left) or when it stops (the
// writer stops too, leaving the rest); the writer closes it when it stops, which wakes a reader
// waiting for room. The queue counts how often each side had to wait: the reader on a full
// queue (the recorder is the slow side), the writer on an empty one (the recorder was kept
// waiting).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "recording/packet.h"

namespace kl {

// The cache's size in packets: a reader appends only while fewer wait.
inline constexpr int kCacheSlots = 31;

// The write cache bar: Count ÷ 31 × 100, halves to even.
int WriteCacheBarPercent(int count);

// Why a side closed the queue.
enum class QueueClose {
  kOpen,
  // The reader: every packet is queued; the writer writes what is left.
  kComplete,
  // Cancel, or the other side's end: nothing more is to be written.
  kStopped,
  // A failure of the side that closed: its lines are logged, the error flag set.
  kFailed,
};

// How often a side found the queue in its way.
struct QueueWaits {
  int64_t full = 0;   // the reader waited for room
  int64_t empty = 0;  // the writer waited for a packet
};

class PacketQueue {
 public:
  PacketQueue() = default;
  PacketQueue(const PacketQueue&) = delete;
  PacketQueue& operator=(const PacketQueue&) = delete;

  // ---- the reader ----

  // Waits while kCacheSlots packets wait; returns the writer's reason once it has closed the
  // queue, else kOpen.
  [[nodiscard]] QueueClose WaitForRoom();
  // WaitForRoom, then appends the packet. Once the writer has closed the queue the packet is
  // freed instead and the writer's reason returned; kOpen when queued.
  [[nodiscard]] QueueClose Push(std::unique_ptr<TPacket> packet);
  // No more packets. Each side closes once: a second close changes nothing.
  void CloseReading(QueueClose why);

  // ---- the writer ----

  // Waits for a packet and returns the head, left in the queue (only the writer takes packets
  // off, so it stays valid until Pop). Null once the reader has closed the queue and, for a
  // complete close, every packet is taken; and once the writer has closed it.
  [[nodiscard]] TPacket* Front();
  void Pop();
  void CloseWriting(QueueClose why);

  // ---- either side ----

  int Count() const;
  // Each side's close; kOpen until it closed.
  QueueClose ReaderClose() const;
  QueueClose WriterClose() const;
  QueueWaits Waits() const;

 private:
  void WaitForRoomLocked(std::unique_lock<std::mutex>& lock);

  mutable std::mutex lock_;  // guards everything below
  std::condition_variable changed_;
  std::deque<std::unique_ptr<TPacket>> packets_;
  QueueClose readerClose_ = QueueClose::kOpen;
  QueueClose writerClose_ = QueueClose::kOpen;
  QueueWaits waits_;
};

}  // namespace kl
