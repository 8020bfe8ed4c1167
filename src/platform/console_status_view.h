// The command line's status view: log lines to one stream (stdout), and on a terminal one
// progress line (track and total percentage, rate, time left) rewritten in place on another
// (stderr). The progress line is cleared before each log line and when the view goes away, so
// the log reads the same with or without it. Not a terminal: no progress output at all.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/status_view.h"

namespace kl {

class ConsoleStatusView : public StatusView {
 public:
  ConsoleStatusView(std::ostream& log, std::ostream& progress, bool progressIsTerminal);
  ~ConsoleStatusView() override;

  void AddLogLine(std::string_view line) override;
  void ClearLog() override {}
  void SetBar(StatusBar bar, int percent) override;
  void SetCaption(StatusCaption caption, std::string_view text) override;
  void SetTitle(std::string_view title) override;

  // Bytes done so far, for the rate and the time left; set by the operation if it knows them.
  void SetThroughput(long long bytesDone);

 private:
  std::string ProgressText(std::chrono::steady_clock::time_point now) const;
  // Redraws at most about ten times a second unless forced.
  void DrawProgress(bool force);
  void EraseProgress();

  std::ostream& log_;
  std::ostream& progress_;
  bool terminal_;
  bool drawn_ = false;
  size_t shownLength_ = 0;
  int track_ = 0;
  int total_ = 0;
  int cache_ = 0;
  bool cacheShown_ = false;
  std::string operation_;
  long long bytesDone_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace kl
