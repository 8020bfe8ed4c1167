// The reader thread of a recording with the software cache: builds the packets and queues them
// for its writer thread, which it starts once the cache is full (31 packets waiting) or, for a
// disc or track shorter than that, once its last packet is queued. The reader outlives its
// writer: it ends only after the writer's end handler has run, so whoever frees the cache when
// the reader has ended never pulls it from under a writer. What a reader builds, and which writer
// it starts, belong to the method's reader, which derives from this class.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "platform/worker_thread.h"
#include "recording/cache_fill_bar.h"
#include "recording/packet_list.h"
#include "status/status_worker.h"

namespace kl {

inline constexpr std::string_view kReaderLogPrefix = "Thread1: ";
// Logged by the writer's end handler through the reader's log routine.
inline constexpr std::string_view kWriterTerminated = "Thread 2 has terminated";

class CacheReader : public StatusWorker {
 public:
  ~CacheReader() override;

 protected:
  CacheReader(UiThread& ui, TStatusPage& status, TPacketList& packets);

  // Builds and queues the packets; true when it stopped before its last packet (Cancel, an
  // error, the writer's end). A reader that stops for a failure of its own raises the error
  // flag, so that a running writer leaves its wait.
  virtual bool ReadPackets() = 0;
  // The writer with all its parameters, not started: the reader gives it its end handler.
  virtual std::unique_ptr<WorkerThread> MakeWriter() = 0;

  // Waits for room and appends the packet, starting the writer first when 31 packets wait.
  // True when the packet was discarded because Cancel was pressed or the writer has ended
  // while the cache was full: the reader stops then.
  bool QueuePacket(std::unique_ptr<TPacket> packet);
  // Whether the reader should stop building packets: Cancel, the error flag or the writer's end.
  bool StopRequested() const;

  void Log(std::string_view line);
  bool WriterStarted() const { return writerStarted_; }
  bool WriterEnded() const { return writerEnded_->load(); }
  TStatusPage& Status() { return status_; }
  TPacketList& Packets() { return packets_; }

 private:
  void Execute() final;
  // The write cache bar, after each change of the cache.
  void ShowCacheFill();
  void StartWriter();
  // Starts a writer that has not started yet when all packets are queued, then waits for its end.
  void EndPair(bool stoppedEarly);

  TStatusPage& status_;
  TPacketList& packets_;
  CacheFillBar fillBar_;
  bool writerStarted_ = false;
  // Shared with the writer's end handler, which is queued on the user-interface thread and so
  // may in principle be run after this object has gone.
  std::shared_ptr<std::atomic<bool>> writerEnded_ = std::make_shared<std::atomic<bool>>(false);
  std::unique_ptr<WorkerThread> writer_;
};

}  // namespace kl
