/*
 * Runs one recording as a pipeline: a packet source builds the packets, a sink takes them, and the
 * sink passes them to a packet writer, either directly or through the cache. The thread drives the
 * steps in a fixed order: the source prepares, the sink begins with the source's totals, the
 * source produces into the sink, the sink finishes, and the source is told the end. The factories
 * pair the source and writer of a method, and give the cache choice alike to source, sink and
 * writer.
 */
#include "recording/recording_thread.h"

#include <string_view>

#include "platform/thread_priority.h"
#include "recording/dao_source.h"
#include "recording/dao_write.h"
#include "recording/direct_sink.h"
#include "recording/queued_sink.h"
#include "recording/sao_source.h"
#include "recording/tao_source.h"
#include "recording/tao_write.h"

namespace kl {

// The sink is made from the writer, so `writer_` must stay declared before `sink_`: members are
// initialised in declaration order and destroyed in reverse, which also lets the sink go before
// the writer it uses. `makeSink` is called here only and not kept.
RecordingThread::RecordingThread(
    UiThread& ui, TStatusPage& status, std::unique_ptr<PacketSource> source,
    std::unique_ptr<PacketWriter> writer,
    const std::function<std::unique_ptr<PacketSink>(PacketWriter&)>& makeSink)
    : StatusWorker(ui, status),
      status_(status),
      source_(std::move(source)),
      writer_(std::move(writer)),
      sink_(makeSink(*writer_)) {}

RecordingThread::~RecordingThread() {
  // Execute uses the members below; a queued sink joins its writer when it goes.
  WaitFor();
}

void RecordingThread::Execute() {
  SetCurrentThreadPriority(source_->Priority());
  // True means failure. The sink has not begun by then, so neither its Finish nor the source's
  // Finished is called.
  if (source_->Prepare()) return;
  sink_->Begin(source_->Totals());
  SourceEnd end = SourceEnd::kFailed;
  try {
    end = source_->Produce(*sink_);
  } catch (...) {
    // The failure is reported when it leaves the thread; first the writer must stop.
    status_.SetError();
    // Finishing the sink comes before the rethrow, so that a queued writer is not left waiting for
    // packets that will not come. The source's Finished is skipped on this path.
    sink_->Finish(SourceEnd::kFailed);
    throw;
  }
  // The sink finishes first, so the source's closing step comes after the sink's. It is handed the
  // end that Produce returned.
  sink_->Finish(end);
  source_->Finished(end);
}

std::unique_ptr<PacketSink> MakeSink(const RecordingContext& context, const RecordingParams& params,
                                     bool cache, PacketWriter& writer,
                                     ThreadPriority readingPriority) {
  // A test write wins over debug when both are set.
  const std::string_view title = params.testWrite ? kTitleTest
                                 : params.debug   ? kTitleDebug
                                                  : kTitleBurn;
  if (cache) {
    return std::make_unique<QueuedSink>(context.ui, context.status, writer, title, readingPriority,
                                        params.debug);
  }
  return std::make_unique<DirectSink>(context.status, writer, title);
}

namespace {

std::unique_ptr<WorkerThread> MakeRecording(const RecordingContext& context,
                                            const RecordingParams& params, bool cache,
                                            std::unique_ptr<PacketSource> source,
                                            std::unique_ptr<PacketWriter> writer) {
  // Read before the source is moved into the thread; afterwards this pointer is null.
  const ThreadPriority reading = source->Priority();
  // The lambda may capture by reference because the constructor calls it before this function
  // returns.
  return std::make_unique<RecordingThread>(
      context.ui, context.status, std::move(source), std::move(writer),
      [&](PacketWriter& w) { return MakeSink(context, params, cache, w, reading); });
}

}  // namespace

std::unique_ptr<WorkerThread> MakeDaoRecording(const RecordingContext& context,
                                               const RecordingParams& params, bool cache,
                                               std::span<const uint8_t> leadInToc,
                                               const std::vector<TTrackImageData>& tracks) {
  return MakeRecording(
      context, params, cache,
      std::make_unique<DaoSource>(context, params, leadInToc, tracks, cache),
      std::make_unique<DaoPacketWriter>(context.status, context.scsi, context.boxes, params,
                                        RecordingMethod::kDiscAtOnce, cache));
}

// Session-at-once shares the disc-at-once packet writer; the method passed to it tells the two
// apart.
std::unique_ptr<WorkerThread> MakeSaoRecording(const RecordingContext& context,
                                               const RecordingParams& params, bool cache,
                                               std::span<const uint8_t> cueSheet,
                                               const std::vector<TTrackImageData>& tracks,
                                               int64_t totalSectors) {
  return MakeRecording(
      context, params, cache,
      std::make_unique<SaoSource>(context, params, cueSheet, tracks, totalSectors, cache),
      std::make_unique<DaoPacketWriter>(context.status, context.scsi, context.boxes, params,
                                        RecordingMethod::kSessionAtOnce, cache));
}

// Makes the thread for a single track. Source and writer both start from the same
// `progressSectors`, while only the writer learns whether this is the last track.
std::unique_ptr<WorkerThread> MakeTaoRecording(const RecordingContext& context,
                                               const RecordingParams& params, bool cache,
                                               int32_t progressSectors, int64_t taoTotalSectors,
                                               bool lastTrack, const TTrackImageData& track) {
  return MakeRecording(
      context, params, cache,
      std::make_unique<TaoSource>(context, params, progressSectors, taoTotalSectors, track, cache),
      std::make_unique<TaoPacketWriter>(context.status, context.scsi, context.boxes, params,
                                        progressSectors, lastTrack, cache));
}

}  // namespace kl
