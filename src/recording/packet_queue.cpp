/*
 * A bounded queue between one reader and one writer, guarded by a single mutex and a single
 * condition variable. The reader side appends with Push and ends with CloseReading; the writer
 * side loops over Front and Pop and ends with CloseWriting. Each change is made under the lock and
 * followed by a wake-up, on which the waiting side tests its own condition again.
 */
#include "recording/packet_queue.h"

#include <utility>

#include "formats/calculations.h"

namespace kl {

int WriteCacheBarPercent(int count) {
  // One packet gives 100 / 31, shown as 3; 16 give 1600 / 31, shown as 52.
  return static_cast<int>(RoundHalfEven(int64_t{count} * 100, kCacheSlots));
}

// Returns with the lock held, either because there is room or because the writer has closed, so
// the caller must check writerClose_ before appending.
void PacketQueue::WaitForRoomLocked(std::unique_lock<std::mutex>& lock) {
  const auto room = [this] {
    return packets_.size() < size_t{kCacheSlots} || writerClose_ != QueueClose::kOpen;
  };
  // Testing first keeps the count honest: one blocked call adds one, however many wake-ups it
  // takes.
  if (room()) return;
  ++waits_.full;
  changed_.wait(lock, room);
}

QueueClose PacketQueue::WaitForRoom() {
  std::unique_lock lock(lock_);
  WaitForRoomLocked(lock);
  return writerClose_;
}

QueueClose PacketQueue::Push(std::unique_ptr<TPacket> packet) {
  {
    std::unique_lock lock(lock_);
    WaitForRoomLocked(lock);
    if (writerClose_ != QueueClose::kOpen) return writerClose_;  // the packet is freed here
    packets_.push_back(std::move(packet));
  }
  changed_.notify_all();
  return QueueClose::kOpen;
}

void PacketQueue::CloseReading(QueueClose why) {
  {
    std::lock_guard lock(lock_);
    if (readerClose_ != QueueClose::kOpen) return;
    readerClose_ = why;
  }
  changed_.notify_all();
}

TPacket* PacketQueue::Front() {
  std::unique_lock lock(lock_);
  const auto ready = [this] {
    return !packets_.empty() || readerClose_ != QueueClose::kOpen ||
           writerClose_ != QueueClose::kOpen;
  };
  if (!ready()) {
    ++waits_.empty;
    changed_.wait(lock, ready);
  }
  // A complete close still hands out what is queued, so two remaining packets come back before
  // null; a stopped or failed close gives null with packets left.
  const bool drain = readerClose_ == QueueClose::kOpen || readerClose_ == QueueClose::kComplete;
  if (writerClose_ != QueueClose::kOpen || !drain || packets_.empty()) return nullptr;
  return packets_.front().get();
}

void PacketQueue::Pop() {
  // The packet is freed outside the lock: the reader need not wait for that.
  std::unique_ptr<TPacket> removed;
  {
    std::lock_guard lock(lock_);
    if (packets_.empty()) return;
    removed = std::move(packets_.front());
    packets_.pop_front();
  }
  changed_.notify_all();
}

void PacketQueue::CloseWriting(QueueClose why) {
  {
    std::lock_guard lock(lock_);
    if (writerClose_ != QueueClose::kOpen) return;
    writerClose_ = why;
  }
  changed_.notify_all();
}

int PacketQueue::Count() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(packets_.size());
}

QueueClose PacketQueue::ReaderClose() const {
  std::lock_guard lock(lock_);
  return readerClose_;
}

QueueClose PacketQueue::WriterClose() const {
  std::lock_guard lock(lock_);
  return writerClose_;
}

QueueWaits PacketQueue::Waits() const {
  std::lock_guard lock(lock_);
  return waits_;
}

}  // namespace kl
