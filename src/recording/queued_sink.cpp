#include "recording/queued_sink.h"

#include <algorithm>
#include <string>

#include "formats/calculations.h"
#include "recording/recording_texts.h"
#include "status/status_worker.h"

namespace kl {
namespace {

// Takes the packets off the cache in order and writes them, until the reader has closed the
// cache and it is empty, or Cancel, the error flag or a failed write ends it.
class CacheWriterThread : public StatusWorker {
 public:
  CacheWriterThread(UiThread& ui, TStatusPage& status, PacketQueue& queue, PacketWriter& writer,
                    CacheFillBar& fillBar, SinkTotals totals, std::string_view title, bool debug)
      : StatusWorker(ui, status),
        status_(status),
        queue_(queue),
        writer_(writer),
        fillBar_(fillBar),
        log_(status, kWriterLogPrefix),
        totals_(totals),
        title_(title),
        debug_(debug) {}
  ~CacheWriterThread() override { WaitFor(); }

 protected:
  void Execute() override {
    SetCurrentThreadPriority(writer_.WriterPriority());
    writer_.Begin(log_, totals_.expected);
    int64_t written = 0;
    QueueClose close = QueueClose::kComplete;
    for (;;) {
      const TPacket* packet = queue_.Front();
      if (!packet) {
        if (queue_.ReaderClose() != QueueClose::kComplete) close = QueueClose::kStopped;
        break;
      }
      if (status_.CancelRequested() || status_.ErrorOccurred()) {
        close = QueueClose::kStopped;
        break;
      }
      TSenseInfo sense{};
      if (writer_.Write(*packet, totals_.before + written, queue_.Count(), log_, sense)) {
        log_.WriteFailure(writer_.FailureLine(*packet), sense);
        status_.SetWriterFailed();
        status_.SetError();
        close = QueueClose::kFailed;
        break;
      }
      written += packet->SectorCount;
      queue_.Pop();
      fillBar_.Changed();
      status_.ShowTotalProgress(totals_.before + written, totals_.expected, title_);
    }
    // The window shows where the writing ended before the recorder's flush, which takes a while.
    fillBar_.Flush();
    status_.FlushProgress();
    // A reader waiting for room learns of the end at once.
    queue_.CloseWriting(close);
    if (debug_) {
      const QueueWaits waits = queue_.Waits();
      log_(CacheWaitsLine(waits.full, waits.empty));
    }
    writer_.End(log_, totals_.before + written);
  }

 private:
  TStatusPage& status_;
  PacketQueue& queue_;
  PacketWriter& writer_;
  CacheFillBar& fillBar_;
  RecordingLog log_;
  SinkTotals totals_;
  std::string_view title_;
  bool debug_;
};

}  // namespace

QueuedSink::QueuedSink(UiThread& ui, TStatusPage& status, PacketWriter& writer,
                       std::string_view titlePrefix, ThreadPriority readingPriority, bool debug)
    : ui_(ui),
      status_(status),
      writer_(writer),
      title_(titlePrefix),
      readingPriority_(readingPriority),
      debug_(debug),
      fillBar_(ui, status, queue_) {}

QueuedSink::~QueuedSink() {
  // A sink left without Finish (its thread was never run) still must not leave a writer behind.
  queue_.CloseReading(QueueClose::kStopped);
  writerThread_.reset();
}

bool QueuedSink::StopRequested() const {
  return status_.CancelRequested() || status_.ErrorOccurred() ||
         queue_.WriterClose() != QueueClose::kOpen;
}

void QueuedSink::StartWriter() {
  writerThread_ = std::make_unique<CacheWriterThread>(ui_, status_, queue_, writer_, fillBar_,
                                                      totals_, title_, debug_);
  writerThread_->SetOnTerminate([&status = status_, ended = writerEnded_] {
    status.Log(std::string(kReaderLogPrefix) + std::string(kWriterTerminated));
    ended->store(true);
    ended->notify_all();
  });
  writerThread_->Start();
}

SinkResult QueuedSink::Put(std::unique_ptr<TPacket> packet, int64_t partDone, int64_t partLength) {
  if (!writerThread_ && queue_.Count() >= kCacheSlots) StartWriter();
  if (queue_.Count() >= kCacheSlots) {
    // A full cache means the recorder is the slow side: the reader waits at idle. A Cancel
    // pressed meanwhile drops the packet; the writer has stopped or is about to.
    SetCurrentThreadPriority(ThreadPriority::kIdle);
    const QueueClose closed = queue_.WaitForRoom();
    SetCurrentThreadPriority(readingPriority_);
    if (closed != QueueClose::kOpen || status_.CancelRequested()) return SinkResult::kStopped;
  }
  if (queue_.Push(std::move(packet)) != QueueClose::kOpen) return SinkResult::kStopped;
  ShowCacheFill();
  status_.SetBar(StatusBar::kTrack, std::clamp(ProgressPercent(partDone, partLength), 0, 100));
  return SinkResult::kTaken;
}

void QueuedSink::Finish(SourceEnd end) {
  const bool writerClosed = queue_.WriterClose() != QueueClose::kOpen;
  if (end == SourceEnd::kComplete) {
    queue_.CloseReading(QueueClose::kComplete);
    if (!writerThread_) StartWriter();
  } else if (status_.CancelRequested() || writerClosed) {
    queue_.CloseReading(QueueClose::kStopped);
  } else {
    // Stopped neither by Cancel nor by its writer, the reader failed: a writer must not wait
    // for packets that will now never come, nor write the rest as if all were well.
    status_.SetError();
    queue_.CloseReading(QueueClose::kFailed);
  }
  if (!writerThread_) return;
  // From here on the reader only waits for its writer.
  SetCurrentThreadPriority(ThreadPriority::kIdle);
  writerEnded_->wait(false);
}

void QueuedSink::ShowCacheFill() {
  // Until the writer runs, the fill moves only here: each step is shown as it is made, up to
  // the full cache. From then on both sides change it at the recorder's pace, and the window
  // shows what it can draw.
  if (!writerThread_) {
    ui_.Post([&status = status_, percent = WriteCacheBarPercent(queue_.Count())] {
      status.SetBar(StatusBar::kBuffer, percent);
    });
    return;
  }
  fillBar_.Changed();
}

}  // namespace kl
