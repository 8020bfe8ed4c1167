/*
 * Reduces the copy's counts to two percentages and redraws the status window only when either
 * differs from the pair last shown.
 */
#include "explorer/ripper_progress.h"

#include <algorithm>

#include "formats/calculations.h"

namespace kl {

void RipperProgress::Show(int64_t trackDone, int64_t trackExpected, int64_t totalDone,
                          int64_t totalExpected) {
  if (!captioned_) {
    status_.SetCaption(StatusCaption::kTrackProgress, trackCaption_);
    status_.SetCaption(StatusCaption::kTotalProgress, kTotalProgressCaption);
    captioned_ = true;
  }
  const int track = std::clamp(ProgressPercent(trackDone, trackExpected), 0, 100);
  const int total = std::clamp(ProgressPercent(totalDone, totalExpected), 0, 100);
  // Both remembered values start at -1, below the clamped range, so the first call draws even at 0
  // percent.
  if (track == lastTrack_ && total == lastTotal_) return;
  lastTrack_ = track;
  lastTotal_ = total;
  status_.ShowProgress(trackDone, trackExpected, totalDone, totalExpected, kTitleCopy);
}

}  // namespace kl
