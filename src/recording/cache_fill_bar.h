// The write cache bar, shown from either side of the cache without making that side wait for
// the user-interface thread: each change posts one update unless one is already on its way, and
// the update reads the fill when it runs, so the bar's last value is the cache as it is. With a
// recorder at full speed that is thousands of changes a second, of which the window shows what
// it can draw.
#pragma once

#include <atomic>
#include <memory>

#include "platform/ui_thread.h"
#include "recording/packet_queue.h"
#include "status/status_page.h"

namespace kl {

class CacheFillBar {
 public:
  // The status page and the list must outlive every update posted: they do, as the end handler
  // of the thread that posts is queued after its updates.
  CacheFillBar(UiThread& ui, TStatusPage& status, PacketQueue& packets)
      : ui_(ui), status_(status), packets_(packets) {}

  void Changed() {
    if (pending_->exchange(true)) return;
    ui_.Post([pending = pending_, &status = status_, &packets = packets_] {
      pending->store(false);
      status.SetBar(StatusBar::kBuffer, WriteCacheBarPercent(packets.Count()));
    });
  }

 private:
  UiThread& ui_;
  TStatusPage& status_;
  PacketQueue& packets_;
  std::shared_ptr<std::atomic<bool>> pending_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace kl
