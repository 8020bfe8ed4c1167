/*
 * Collects what a running operation reports and passes it to the view on the user-interface
 * thread. Log lines and captions travel one by one, while bars, title and sector count are merged
 * into pending_ and leave through ApplyPending. An operation starts with Show, ends with
 * AllowClose and is dismissed by Close. progressLock_ covers only the pending values and their
 * posting state; the title, the close and cancel states and the hooks belong to the user-interface
 * thread.
 */
#include "status/status_page.h"

#include <algorithm>

#include "formats/calculations.h"

namespace kl {

TStatusPage::TStatusPage(UiThread& ui, StatusView& view, std::string applicationTitle)
    : ui_(ui), view_(view), title_(std::move(applicationTitle)) {}

void TStatusPage::SetHiddenForm(std::function<void(bool visible)> hiddenForm) {
  hiddenForm_ = std::move(hiddenForm);
}

void TStatusPage::SetOperation(std::string_view caption) {
  operation_ = caption;
  view_.SetCaption(StatusCaption::kOperation, caption);
}

void TStatusPage::SetProgressObserver(std::function<void(int64_t sectorsDone)> observer) {
  progressObserver_ = std::move(observer);
}

void TStatusPage::Show() {
  if (hiddenForm_) hiddenForm_(false);
  closeAllowed_ = false;
  cancel_.Clear();
  cancelEnabled_ = true;
  shown_ = true;
  // Close puts back whatever title is held here, so Show has to come before the operation's first
  // progress title.
  savedTitle_ = title_;
  {
    // What an earlier operation left on its way is of no concern to this one.
    std::lock_guard lock(progressLock_);
    // updatePosted_ is left alone: an update still queued will run, clear it and carry any values
    // merged by then.
    pending_ = {};
  }
  view_.SetCaption(StatusCaption::kTrackProgress, kTrackProgressCaption);
  view_.SetBar(StatusBar::kTrack, 0);
  view_.SetBar(StatusBar::kTotal, 0);
  view_.SetBar(StatusBar::kBuffer, 0);
  view_.ClearLog();
}

void TStatusPage::Cancel() {
  if (!cancelEnabled_) return;
  cancel_.Set();
  cancelEnabled_ = false;
}

void TStatusPage::AllowClose() {
  cancelEnabled_ = false;
  closeAllowed_ = true;
}

bool TStatusPage::Close() {
  if (!closeAllowed_) return false;
  shown_ = false;
  SetTitleOnUi(savedTitle_);
  HideWriteCache = false;
  if (hiddenForm_) hiddenForm_(true);
  return true;
}

void TStatusPage::ResetFlags() {
  error_.Clear();
  writerFailed_.Clear();
}

void TStatusPage::Log(std::string_view line) {
  // The view of the text can be captured without a copy because the caller is blocked until the
  // line is added.
  ui_.RunSync([this, line] {
    ApplyPending();
    view_.AddLogLine(line);
  });
}

void TStatusPage::PostLog(std::string_view line) {
  if (ui_.IsUiThread()) {
    view_.AddLogLine(line);
    return;
  }
  // The caller goes on at once and its text may be gone when this runs, hence the copy. Pending
  // progress is applied first so that the line does not appear ahead of older values.
  ui_.Post([this, text = std::string(line)] {
    ApplyPending();
    view_.AddLogLine(text);
  });
}

void TStatusPage::SetCaption(StatusCaption caption, std::string_view text) {
  if (ui_.IsUiThread()) {
    view_.SetCaption(caption, text);
    return;
  }
  ui_.Post([this, caption, copy = std::string(text)] {
    ApplyPending();
    view_.SetCaption(caption, copy);
  });
}

void TStatusPage::SetBar(StatusBar bar, int percent) {
  Update([bar, percent](PendingProgress& p) { p.bars[static_cast<size_t>(bar)] = percent; });
}

void TStatusPage::SetTitle(std::string_view title) {
  Update([title](PendingProgress& p) { p.title = std::string(title); });
}

namespace {

// "Burn [" and 42 give "Burn [42%]".
std::string ProgressTitle(std::string_view prefix, int percent) {
  std::string title(prefix);
  title += std::to_string(percent);
  title += kTitleSuffix;
  return title;
}

}  // namespace

void TStatusPage::ShowProgress(int64_t trackDone, int64_t trackExpected, int64_t totalDone,
                               int64_t totalExpected, std::string_view titlePrefix) {
  // A bar holds 0 ... 100 whatever the counts say.
  const int track = std::clamp(ProgressPercent(trackDone, trackExpected), 0, 100);
  const int total = std::clamp(ProgressPercent(totalDone, totalExpected), 0, 100);
  Update([&](PendingProgress& p) {
    p.bars[static_cast<size_t>(StatusBar::kTrack)] = track;
    p.bars[static_cast<size_t>(StatusBar::kTotal)] = total;
    p.title = ProgressTitle(titlePrefix, total);
    p.totalDone = totalDone;
  });
}

void TStatusPage::ShowTotalProgress(int64_t totalDone, int64_t totalExpected,
                                    std::string_view titlePrefix) {
  const int total = std::clamp(ProgressPercent(totalDone, totalExpected), 0, 100);
  Update([&](PendingProgress& p) {
    p.bars[static_cast<size_t>(StatusBar::kTotal)] = total;
    p.title = ProgressTitle(titlePrefix, total);
    p.totalDone = totalDone;
  });
}

void TStatusPage::Update(const std::function<void(PendingProgress&)>& merge) {
  bool post = false;
  {
    std::lock_guard lock(progressLock_);
    merge(pending_);
    const auto now = std::chrono::steady_clock::now();
    // After a post at 0 ms, a merge at 5 ms stays pending; if the update runs at 8 ms, a merge at
    // 12 ms is still held for the interval, and one at 21 ms posts the latest values.
    post = !updatePosted_ && now - lastPosted_ >= kProgressInterval;
    if (post) {
      updatePosted_ = true;
      lastPosted_ = now;
    }
  }
  // Values merged on the user-interface thread are shown at once, together with whatever a
  // worker left pending, which is older; an update already posted then finds nothing to do.
  if (ui_.IsUiThread()) {
    ApplyPending();
    return;
  }
  if (post) ui_.Post([this] { ApplyPending(); });
}

void TStatusPage::FlushProgress() {
  if (ui_.IsUiThread()) {
    ApplyPending();
    return;
  }
  {
    std::lock_guard lock(progressLock_);
    const bool held = pending_.title || pending_.totalDone ||
                      std::any_of(pending_.bars.begin(), pending_.bars.end(),
                                  [](const std::optional<int>& bar) { return bar.has_value(); });
    // An update already on its way will take the held values along. Otherwise this posts without
    // regard to kProgressInterval, since no later merge may come to carry them.
    if (updatePosted_ || !held) return;
    updatePosted_ = true;
    lastPosted_ = std::chrono::steady_clock::now();
  }
  ui_.Post([this] { ApplyPending(); });
}

// The values are taken out under the lock and shown after it is released, so a view or observer
// that reports progress in turn does not deadlock on the non-recursive mutex.
void TStatusPage::ApplyPending() {
  PendingProgress shown;
  {
    std::lock_guard lock(progressLock_);
    shown = std::move(pending_);
    // Moving from an optional leaves it engaged, so without this reset old values would count as
    // pending again.
    pending_ = {};
    updatePosted_ = false;
  }
  for (size_t i = 0; i < shown.bars.size(); ++i) {
    if (shown.bars[i]) view_.SetBar(static_cast<StatusBar>(i), *shown.bars[i]);
  }
  if (shown.title) SetTitleOnUi(*shown.title);
  // The observer gets only the newest count; those merged over in between are never reported.
  if (shown.totalDone && progressObserver_) progressObserver_(*shown.totalDone);
}

void TStatusPage::SetTitleOnUi(std::string_view title) {
  title_ = title;
  view_.SetTitle(title);
}

}  // namespace kl
