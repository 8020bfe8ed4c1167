// What a recording writes: the layout's tracks in disc order with its disc type and totals, as
// the layout hands them over. A value: the recording keeps its own copy, so the layout may change
// while the disc is written.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/modes.h"
#include "formats/track_types.h"

namespace kl {

struct RecordingPlan {
  std::vector<TTrackImageData> tracks;
  SessionFormat discType = SessionFormat::kCdDaOrCdRom;
  // Every sector the layout records, short tracks completed; the track-at-once count is of the
  // tracks' data from INDEX 01 on, postgaps not included.
  int64_t totalSectors = 0;
  int64_t taoTotalSectors = 0;
};

}  // namespace kl
