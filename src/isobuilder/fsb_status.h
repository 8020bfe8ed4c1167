// The state behind the builder's status window: what it shows goes to a StatusView; the cancel
// flag is the one thing a worker reads, behind its own lock. Everything else runs on the
// user-interface thread.
#pragma once

#include <string_view>

#include "platform/job_notices.h"
#include "platform/status_view.h"
#include "status/guarded_flag.h"

namespace kl {

class FsbStatus {
 public:
  explicit FsbStatus(StatusView& view) : view_(view) {}
  FsbStatus(const FsbStatus&) = delete;
  FsbStatus& operator=(const FsbStatus&) = delete;

  // The window is shown for a build: flags cleared, Cancel offered, bar at 0, log empty.
  void Show();
  // The Cancel button: the running build stops before its next file.
  void Cancel();
  // Any thread.
  bool CancelRequested() const { return cancelled_.IsSet(); }
  // The build has ended, as `end` says: OK replaces Cancel and the window may close.
  void AllowClose(JobEnd end = JobEnd::kCompleted);
  bool CloseAllowed() const { return allowClose_; }
  // How the last build ended; read once CloseAllowed.
  JobEnd End() const { return end_; }
  bool CancelEnabled() const { return cancelEnabled_; }
  bool OkVisible() const { return okVisible_; }
  // The OK button: Cancel returns for the next build.
  void Acknowledge();

  void AddLogLine(std::string_view line) { view_.AddLogLine(line); }
  void SetProgress(int percent);
  StatusView& View() { return view_; }

 private:
  StatusView& view_;
  GuardedFlag cancelled_;
  bool allowClose_ = false;
  bool cancelEnabled_ = true;
  bool okVisible_ = false;
  JobEnd end_ = JobEnd::kCompleted;
};

}  // namespace kl
