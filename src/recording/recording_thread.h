// The one thread type of a recording: its method's packet source builds the packets into a
// sink, which writes them at once or queues them for the cache's writer thread. The factories
// below make it for each method, not started: the caller gives it its end handler and starts it.
// The tables and track lists they are given stay unchanged while the recording runs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "formats/track_types.h"
#include "platform/worker_thread.h"
#include "recording/packet_sink.h"
#include "recording/packet_source.h"
#include "recording/packet_writer.h"
#include "recording/recording_params.h"
#include "status/status_worker.h"

namespace kl {

class RecordingThread : public StatusWorker {
 public:
  // The sink writes with the writer; all three live as long as the thread.
  RecordingThread(UiThread& ui, TStatusPage& status, std::unique_ptr<PacketSource> source,
                  std::unique_ptr<PacketWriter> writer,
                  const std::function<std::unique_ptr<PacketSink>(PacketWriter&)>& makeSink);
  ~RecordingThread() override;

 protected:
  void Execute() override;

 private:
  TStatusPage& status_;
  std::unique_ptr<PacketSource> source_;
  std::unique_ptr<PacketWriter> writer_;
  std::unique_ptr<PacketSink> sink_;
};

// The sink for a recording: the cache's when `cache`, else the direct one. `readingPriority`:
// the source's.
std::unique_ptr<PacketSink> MakeSink(const RecordingContext& context, const RecordingParams& params,
                                     bool cache, PacketWriter& writer,
                                     ThreadPriority readingPriority);

// Disc-at-once: lead-in, pregaps, tracks and lead-out, raw with their P-Q blocks.
std::unique_ptr<WorkerThread> MakeDaoRecording(const RecordingContext& context,
                                               const RecordingParams& params, bool cache,
                                               std::span<const uint8_t> leadInToc,
                                               const std::vector<TTrackImageData>& tracks);

// Session-at-once: the cue sheet, then each track's pregap, data and postgap.
std::unique_ptr<WorkerThread> MakeSaoRecording(const RecordingContext& context,
                                               const RecordingParams& params, bool cache,
                                               std::span<const uint8_t> cueSheet,
                                               const std::vector<TTrackImageData>& tracks,
                                               int64_t totalSectors);

// Track-at-once, one track. `progressSectors` is what earlier tracks wrote; the thread leaves
// its own running total in the status page's ProgressSectors.
std::unique_ptr<WorkerThread> MakeTaoRecording(const RecordingContext& context,
                                               const RecordingParams& params, bool cache,
                                               int32_t progressSectors, int64_t taoTotalSectors,
                                               bool lastTrack, const TTrackImageData& track);

}  // namespace kl
