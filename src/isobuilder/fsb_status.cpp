#include "isobuilder/fsb_status.h"

#include <algorithm>

#include "isobuilder/iso_texts.h"

namespace kl {

void FsbStatus::Show() {
  allowClose_ = false;
  {
    std::lock_guard lock(cancelLock_);
    cancelled_ = false;
  }
  cancelEnabled_ = true;
  okVisible_ = false;
  view_.SetCaption(StatusCaption::kOperation, kBuildingFileSystemCaption);
  view_.SetBar(StatusBar::kTotal, 0);
  view_.ClearLog();
}

void FsbStatus::Cancel() {
  {
    std::lock_guard lock(cancelLock_);
    cancelled_ = true;
  }
  cancelEnabled_ = false;
}

bool FsbStatus::CancelRequested() const {
  std::lock_guard lock(cancelLock_);
  return cancelled_;
}

void FsbStatus::AllowClose() {
  okVisible_ = true;
  allowClose_ = true;
}

void FsbStatus::Acknowledge() {
  okVisible_ = false;
  cancelEnabled_ = true;
}

void FsbStatus::SetProgress(int percent) {
  view_.SetBar(StatusBar::kTotal, std::clamp(percent, 0, 100));
}

}  // namespace kl
