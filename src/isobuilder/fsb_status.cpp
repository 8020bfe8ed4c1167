/*
 * Carries the window's button and closing state through one build: Show, perhaps Cancel,
 * AllowClose, then Acknowledge.
 */
#include "isobuilder/fsb_status.h"

#include <algorithm>

#include "isobuilder/iso_texts.h"

namespace kl {

// end_ keeps the previous build's outcome until AllowClose replaces it.
void FsbStatus::Show() {
  allowClose_ = false;
  cancelled_.Clear();
  cancelEnabled_ = true;
  okVisible_ = false;
  view_.SetCaption(StatusCaption::kOperation, kBuildingFileSystemCaption);
  view_.SetBar(StatusBar::kTotal, 0);
  view_.ClearLog();
}

void FsbStatus::Cancel() {
  cancelled_.Set();
  cancelEnabled_ = false;
}

void FsbStatus::AllowClose(JobEnd end) {
  end_ = end;
  okVisible_ = true;
  allowClose_ = true;
}

// allowClose_ stays true until the next Show.
void FsbStatus::Acknowledge() {
  okVisible_ = false;
  cancelEnabled_ = true;
}

// Out-of-range values are pinned: 104 gives 100, -3 gives 0.
void FsbStatus::SetProgress(int percent) {
  view_.SetBar(StatusBar::kTotal, std::clamp(percent, 0, 100));
}

}  // namespace kl
