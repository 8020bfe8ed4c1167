// The sink of a recording with the software cache. It owns the cache and the writer thread:
// packets are queued, and the writer starts once the cache is full (31 packets waiting) or, for
// a recording shorter than that, once the source is done. The writer takes the packets in
// order and writes each with the method's PacketWriter until the cache is closed, Cancel is
// pressed or the error flag is set. Finish returns only after the writer's end handler has run,
// so whoever frees the sink when its thread has ended never pulls the cache from under a
// writer.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "platform/thread_priority.h"
#include "platform/worker_thread.h"
#include "recording/cache_fill_bar.h"
#include "recording/packet_queue.h"
#include "recording/packet_sink.h"
#include "recording/packet_writer.h"
#include "recording/recording_log.h"
#include "status/status_page.h"

namespace kl {

class QueuedSink : public PacketSink {
 public:
  // The writer must outlive the sink. `readingPriority` is the building thread's own, which it
  // leaves while it waits for room; `debug` adds the cache's waits to the log.
  QueuedSink(UiThread& ui, TStatusPage& status, PacketWriter& writer, std::string_view titlePrefix,
             ThreadPriority readingPriority, bool debug);
  ~QueuedSink() override;

  void Begin(SinkTotals totals) override { totals_ = totals; }
  bool StopRequested() const override;
  SinkResult Put(std::unique_ptr<TPacket> packet, int64_t partDone, int64_t partLength) override;
  void Finish(SourceEnd end) override;

  const PacketQueue& Queue() const { return queue_; }

 private:
  void StartWriter();
  // The write cache bar after each packet queued.
  void ShowCacheFill();

  UiThread& ui_;
  TStatusPage& status_;
  PacketWriter& writer_;
  std::string_view title_;
  ThreadPriority readingPriority_;
  bool debug_;
  SinkTotals totals_;
  PacketQueue queue_;
  CacheFillBar fillBar_;
  // Shared with the writer's end handler, which is queued on the user-interface thread and so
  // may in principle run after this object has gone.
  std::shared_ptr<std::atomic<bool>> writerEnded_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<WorkerThread> writerThread_;
};

}  // namespace kl
