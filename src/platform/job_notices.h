// Tells the desktop of a running operation (a burn, a copy, a verification, an image build):
// its progress on the taskbar while it runs, and how it ended in a notification when the user
// is looking elsewhere. Windowless: the status windows feed it what they show.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop_notifier.h"

namespace kl {

enum class JobEnd { kCompleted, kFailed, kCancelled };

// The notification's text for a job that ended; `job` as the status window names it
// ("[Test Burning]"), shown without its brackets.
std::string JobEndSummary(JobEnd end);
std::string JobEndBody(JobEnd end, std::string_view job);

class JobNotices {
 public:
  explicit JobNotices(DesktopNotifier& notifier) : notifier_(&notifier) {}

  // A job starts: its progress shows, at 0.
  void Started();
  // The share done in percent; passed on only when it changes, and only while a job runs.
  void Progress(int percent);
  // The job has ended: the progress goes, and unless the user looks at the job's window
  // (`windowActive`), a notification says how it ended. Once per job.
  void Ended(JobEnd end, std::string_view job, bool windowActive);
  bool Running() const { return running_; }

 private:
  DesktopNotifier* notifier_;
  bool running_ = false;
  std::optional<int> shown_;
};

}  // namespace kl
