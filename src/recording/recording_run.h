// The recording threads of one recording, started from the setup's OK: one thread for
// disc-at-once and session-at-once, one a track for track-at-once, each started when the one
// before has ended well. The end handler runs once, on the user-interface thread, when the last
// thread has ended; by then no thread of the recording runs.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "formats/track_types.h"
#include "recording/recording_params.h"
#include "scsi/recording_method.h"
#include "status/row_chain.h"

namespace kl {

// What the threads of one recording burn, with the tables built for its method.
struct RunTables {
  RecordingMethod method = RecordingMethod::kDiscAtOnce;
  bool cache = true;
  std::span<const uint8_t> cueSheet;
  std::span<const uint8_t> leadInToc;
  // What the threads burn; it and the tables stay unchanged while the recording runs.
  const std::vector<TTrackImageData>* tracks = nullptr;
  int64_t totalSectors = 0;
  int64_t taoTotalSectors = 0;
};

class RecordingRun {
 public:
  // User-interface thread; ignored while a recording runs.
  void Start(const RecordingContext& context, const RecordingParams& params, const RunTables& plan,
             std::function<void()> ended);

 private:
  // Waits for a running thread when it goes.
  RowChain chain_;
};

}  // namespace kl
