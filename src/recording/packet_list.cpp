/*
 * Implements the packet queue with one mutex and one condition variable shared by both waiting
 * sides. Each change notifies after the lock is released, so a woken thread need not wait for the
 * notifier.
 */
#include "recording/packet_list.h"

#include <utility>

#include "formats/calculations.h"

namespace kl {

int WriteCacheBarPercent(int count) {
  // One packet shows 3, 16 show 52 and 31 show 100.
  return static_cast<int>(RoundHalfEven(int64_t{count} * 100, kCacheSlots));
}

void TPacketList::Add(std::unique_ptr<TPacket> packet) {
  {
    std::lock_guard lock(lock_);
    packets_.push_back(std::move(packet));
  }
  changed_.notify_all();
}

TPacket* TPacketList::First() const {
  std::lock_guard lock(lock_);
  // The pointer outlives the lock because appending moves no packet, only the list's pointers to
  // them.
  return packets_.empty() ? nullptr : packets_.front().get();
}

void TPacketList::DeleteFirst() {
  // The packet is freed outside the lock: the other side need not wait for that.
  std::unique_ptr<TPacket> removed;
  {
    std::lock_guard lock(lock_);
    if (packets_.empty()) return;
    removed = std::move(packets_.front());
    packets_.pop_front();
  }
  changed_.notify_all();
}

void TPacketList::Delete(int index) {
  std::unique_ptr<TPacket> removed;
  {
    std::lock_guard lock(lock_);
    if (index < 0 || static_cast<size_t>(index) >= packets_.size()) return;
    removed = std::move(packets_[index]);
    packets_.erase(packets_.begin() + index);
  }
  changed_.notify_all();
}

int TPacketList::Count() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(packets_.size());
}

void TPacketList::Clear() {
  // Each Delete locks separately, so the list ends empty only if nobody adds meanwhile.
  for (int index = Count() - 1; index >= 0; --index) Delete(index);
}

void TPacketList::WaitForPacket(std::chrono::milliseconds limit) const {
  std::unique_lock lock(lock_);
  // The return does not tell a packet from a timeout; the caller must look at the list again.
  changed_.wait_for(lock, limit, [this] { return !packets_.empty(); });
}

void TPacketList::WaitForRoom(std::chrono::milliseconds limit) const {
  std::unique_lock lock(lock_);
  changed_.wait_for(lock, limit, [this] { return packets_.size() < size_t{kCacheSlots}; });
}

}  // namespace kl
