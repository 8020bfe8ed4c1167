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
  savedTitle_ = title_;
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
  ui_.RunSync([this, line] { view_.AddLogLine(line); });
}

void TStatusPage::SetBar(StatusBar bar, int percent) {
  ui_.RunSync([this, bar, percent] { view_.SetBar(bar, percent); });
}

void TStatusPage::SetCaption(StatusCaption caption, std::string_view text) {
  ui_.RunSync([this, caption, text] { view_.SetCaption(caption, text); });
}

void TStatusPage::SetTitle(std::string_view title) {
  ui_.RunSync([this, title] { SetTitleOnUi(title); });
}

void TStatusPage::ShowProgress(int64_t trackDone, int64_t trackExpected, int64_t totalDone,
                               int64_t totalExpected, std::string_view titlePrefix) {
  // A bar holds 0 ... 100 whatever the counts say.
  const int track = std::clamp(ProgressPercent(trackDone, trackExpected), 0, 100);
  const int total = std::clamp(ProgressPercent(totalDone, totalExpected), 0, 100);
  std::string title(titlePrefix);
  title += std::to_string(total);
  title += kTitleSuffix;
  ui_.RunSync([&] {
    view_.SetBar(StatusBar::kTrack, track);
    view_.SetBar(StatusBar::kTotal, total);
    SetTitleOnUi(title);
    if (progressObserver_) progressObserver_(totalDone);
  });
}

void TStatusPage::ShowTotalProgress(int64_t totalDone, int64_t totalExpected,
                                    std::string_view titlePrefix) {
  const int total = std::clamp(ProgressPercent(totalDone, totalExpected), 0, 100);
  std::string title(titlePrefix);
  title += std::to_string(total);
  title += kTitleSuffix;
  ui_.RunSync([&] {
    view_.SetBar(StatusBar::kTotal, total);
    SetTitleOnUi(title);
    if (progressObserver_) progressObserver_(totalDone);
  });
}

void TStatusPage::SetTitleOnUi(std::string_view title) {
  title_ = title;
  view_.SetTitle(title);
}

}  // namespace kl
