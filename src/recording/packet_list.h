// The software write cache: a first-in-first-out list of packets between a recording's reader
// thread and its writer thread, behind a lock of its own. The list owns what it holds: removing
// a packet, clearing the list or destroying it frees the packets. Every operation may be called
// from any thread and holds the lock for its own duration only.
//
// Besides the operations of the list, the two sides can wait for a change (a packet added or
// removed) instead of sleeping: a writer facing an empty list is woken by the next Add at once,
// so the recorder is never kept waiting for a fixed sleep. The waits end after a time limit all
// the same, because Cancel and the error flags are set elsewhere and tell nobody.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "recording/packet.h"

namespace kl {

// The cache's size in packets; a reader appends only while at most kCacheSlots - 1 wait.
inline constexpr int kCacheSlots = 31;
// How long a side waits at most before it looks at the status window's flags again.
inline constexpr std::chrono::milliseconds kCachePollInterval{10};

// The write cache bar: Count ÷ 31 × 100, halves to even.
int WriteCacheBarPercent(int count);

class TPacketList {
 public:
  TPacketList() = default;
  ~TPacketList() { Clear(); }
  TPacketList(const TPacketList&) = delete;
  TPacketList& operator=(const TPacketList&) = delete;

  void Add(std::unique_ptr<TPacket> packet);
  // The head packet, left in the list; null when the list is empty. Only the one thread that
  // removes packets may use it after the call: the other side only appends.
  TPacket* First() const;
  void DeleteFirst();
  // An index outside 0 … Count - 1 does nothing.
  void Delete(int index);
  int Count() const;
  // Deletes from the last index down to the first.
  void Clear();

  // Returns when the list holds a packet or the limit has passed.
  void WaitForPacket(std::chrono::milliseconds limit) const;
  // Returns when fewer than kCacheSlots packets wait or the limit has passed.
  void WaitForRoom(std::chrono::milliseconds limit) const;

 private:
  mutable std::mutex lock_;  // guards packets_
  mutable std::condition_variable changed_;
  std::deque<std::unique_ptr<TPacket>> packets_;
};

}  // namespace kl
