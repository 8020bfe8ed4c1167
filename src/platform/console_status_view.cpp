#include "platform/console_status_view.h"

#include <cstdio>
#include <ostream>

namespace kl {

namespace {

// About ten redraws a second: enough to look live, few enough not to flood a slow terminal.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr double kBytesPerMegabyte = 1000000.0;

std::string TimeText(long long seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  return text;
}

}  // namespace

ConsoleStatusView::ConsoleStatusView(std::ostream& log, std::ostream& progress,
                                     bool progressIsTerminal)
    : log_(log),
      progress_(progress),
      terminal_(progressIsTerminal),
      start_(std::chrono::steady_clock::now()) {}

ConsoleStatusView::~ConsoleStatusView() {
  EraseProgress();
}

void ConsoleStatusView::AddLogLine(std::string_view line) {
  // The progress line may share the screen line with the log; clear it first so that the log
  // line starts at column 0 and nothing of the bar is left in it.
  const bool redraw = drawn_;
  EraseProgress();
  log_ << line << '\n' << std::flush;
  if (redraw) DrawProgress(true);
}

void ConsoleStatusView::SetBar(StatusBar bar, int percent) {
  switch (bar) {
    case StatusBar::kTrack:
      if (track_ == percent) return;
      track_ = percent;
      break;
    case StatusBar::kTotal:
      if (total_ == percent) return;
      total_ = percent;
      break;
    case StatusBar::kBuffer:
      if (cache_ == percent) return;
      cache_ = percent;
      cacheShown_ = true;
      break;
  }
  // The end of a track or of the whole operation is always shown, whatever the throttle says.
  DrawProgress(percent >= 100);
}

void ConsoleStatusView::SetCaption(StatusCaption caption, std::string_view text) {
  if (caption == StatusCaption::kOperation) operation_ = text;
}

void ConsoleStatusView::SetTitle(std::string_view /*title*/) {}

void ConsoleStatusView::SetThroughput(long long bytesDone) {
  bytesDone_ = bytesDone;
  DrawProgress(false);
}

std::string ConsoleStatusView::ProgressText(std::chrono::steady_clock::time_point now) const {
  std::string text;
  if (!operation_.empty()) text += operation_ + " ";
  text += "Track " + std::to_string(track_) + "%  Total " + std::to_string(total_) + "%";
  // Only a recording with the software cache moves this bar.
  if (cacheShown_) text += "  Cache " + std::to_string(cache_) + "%";
  const double seconds = std::chrono::duration<double>(now - start_).count();
  if (bytesDone_ > 0 && seconds > 0) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "  %.1f MB/s",
                  static_cast<double>(bytesDone_) / kBytesPerMegabyte / seconds);
    text += rate;
  }
  if (total_ > 0 && total_ < 100) {
    const auto left = static_cast<long long>(seconds * (100 - total_) / total_ + 0.5);
    text += "  " + TimeText(left) + " left";
  }
  return text;
}

void ConsoleStatusView::DrawProgress(bool force) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && drawn_ && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  const std::string text = ProgressText(now);
  // Blanks over whatever a longer previous line left behind.
  const size_t pad = shownLength_ > text.size() ? shownLength_ - text.size() : 0;
  progress_ << '\r' << text << std::string(pad, ' ') << std::flush;
  shownLength_ = text.size();
  drawn_ = true;
}

void ConsoleStatusView::EraseProgress() {
  if (!terminal_ || !drawn_) return;
  progress_ << '\r' << std::string(shownLength_, ' ') << '\r' << std::flush;
  shownLength_ = 0;
  drawn_ = false;
}

}  // namespace kl
