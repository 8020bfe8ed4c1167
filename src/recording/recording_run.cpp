/*
 * Turns a plan into a chain of recording workers. The method decides the number of rows and the
 * factory that makes each row's worker: track-at-once has a row per track, the other two have a
 * single row for the whole disc.
 */
#include "recording/recording_run.h"

#include <memory>
#include <utility>

#include "recording/recording_thread.h"
#include "status/status_page.h"

namespace kl {

void RecordingRun::Start(const RecordingContext& context, const RecordingParams& params,
                         const RunTables& plan, std::function<void()> ended) {
  TStatusPage& status = context.status;
  // The factories copy the plan but hold this vector by reference, so it must outlive the chain's
  // use of them.
  const std::vector<TTrackImageData>& tracks = *plan.tracks;
  RowChain::WorkerFactory make;
  size_t rows = 1;
  switch (plan.method) {
    case RecordingMethod::kTrackAtOnce:
      rows = tracks.size();
      // Each track counts on from what the tracks before it left in ProgressSectors.
      make = [context, params, plan, &tracks](size_t row) {
        // ProgressSectors is read when the row's worker is made, not when Start runs. With three
        // tracks, only row 2 passes true for the last track.
        return MakeTaoRecording(context, params, plan.cache, context.status.ProgressSectors,
                                plan.taoTotalSectors, row + 1 == tracks.size(), tracks[row]);
      };
      break;
    case RecordingMethod::kSessionAtOnce:
      make = [context, params, plan, &tracks](size_t) {
        return MakeSaoRecording(context, params, plan.cache, plan.cueSheet, tracks,
                                plan.totalSectors);
      };
      break;
    case RecordingMethod::kDiscAtOnce:
      make = [context, params, plan, &tracks](size_t) {
        return MakeDaoRecording(context, params, plan.cache, plan.leadInToc, tracks);
      };
      break;
  }
  chain_.Start(
      std::vector<bool>(rows, true), std::move(make),
      [&status] {
        return status.ErrorOccurred() || status.WriterFailed() || status.CancelRequested();
      },
      std::move(ended));
}

}  // namespace kl
