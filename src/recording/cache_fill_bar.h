// The write cache bar, shown from either side of the cache without making that side wait for
// the user-interface thread: each change posts one update unless one is already on its way, and
// the update reads the fill when it runs, so the bar's last value is the cache as it is. With a
// recorder at full speed that is thousands of changes a second; the window is sent at most one
// update every kProgressInterval.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/ui_thread.h"
#include "recording/packet_queue.h"
#include "status/status_page.h"

namespace kl {

class CacheFillBar {
 public:
  // The status page and the list must outlive every update posted: they do, as the end handler
  // of the thread that posts is queued after its updates (Flush included).
  CacheFillBar(UiThread& ui, TStatusPage& status, PacketQueue& packets)
      : ui_(ui), status_(status), packets_(packets) {}

  // At most one update every kProgressInterval, as the other bars; a change in between is
  // shown by the next update or by Flush.
  void Changed() {
    held_.store(true, std::memory_order_relaxed);
    const int64_t now = Now();
    if (now - lastPosted_.load(std::memory_order_relaxed) < kIntervalTicks) return;
    Post(now);
  }
  // Shows a change held back: called once the writer has taken its last packet.
  void Flush() {
    if (held_.load(std::memory_order_relaxed)) Post(Now());
  }

 private:
  static constexpr int64_t kIntervalTicks =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(kProgressInterval).count();
  static int64_t Now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

  void Post(int64_t now) {
    if (pending_->exchange(true)) return;
    held_.store(false, std::memory_order_relaxed);
    lastPosted_.store(now, std::memory_order_relaxed);
    ui_.Post([pending = pending_, &status = status_, &packets = packets_] {
      pending->store(false);
      status.SetBar(StatusBar::kBuffer, WriteCacheBarPercent(packets.Count()));
    });
  }

  UiThread& ui_;
  TStatusPage& status_;
  PacketQueue& packets_;
  std::shared_ptr<std::atomic<bool>> pending_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> held_{false};
  std::atomic<int64_t> lastPosted_{0};
};

}  // namespace kl
