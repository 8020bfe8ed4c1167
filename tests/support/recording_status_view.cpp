/*
 * Keeps the latest bar values, captions and title in public fields for a test to compare, while
 * log lines and total bar values accumulate in order.
 */
#include "support/recording_status_view.h"

namespace kl {

void RecordingStatusView::AddLogLine(std::string_view line) {
  log.emplace_back(line);
}

void RecordingStatusView::ClearLog() {
  log.clear();
}

void RecordingStatusView::SetBar(StatusBar bar, int percent) {
  // The enum's value is the index, so it must stay within the three elements of `bars`.
  bars[static_cast<int>(bar)] = percent;
  if (bar == StatusBar::kTotal) totalHistory.push_back(percent);
}

void RecordingStatusView::SetCaption(StatusCaption caption, std::string_view text) {
  switch (caption) {
    case StatusCaption::kTrackProgress:
      trackCaption = text;
      break;
    case StatusCaption::kTotalProgress:
      totalCaption = text;
      break;
    case StatusCaption::kOperation:
      operationCaption = text;
      break;
  }
}

void RecordingStatusView::SetTitle(std::string_view text) {
  title = text;
}

}  // namespace kl
