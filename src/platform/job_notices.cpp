/*
 * Turns the start, percentages and end of a job into calls on the notifier. Started opens the job,
 * Progress passes on changes and Ended closes it; outside a job the last two do nothing.
 */
#include "platform/job_notices.h"

#include <algorithm>

#include "platform/desktop_texts.h"

namespace kl {

std::string JobEndSummary(JobEnd end) {
  switch (end) {
    case JobEnd::kCompleted:
      return std::string(kJobCompletedSummary);
    case JobEnd::kFailed:
      return std::string(kJobFailedSummary);
    case JobEnd::kCancelled:
      break;
  }
  return std::string(kJobCancelledSummary);
}

std::string JobEndBody(JobEnd end, std::string_view job) {
  // The size check keeps front() and back() off an empty name; "[Test Burning]" loses its first
  // and last character.
  if (job.size() >= 2 && job.front() == '[' && job.back() == ']') {
    job = job.substr(1, job.size() - 2);
  }
  const std::string_view start = end == JobEnd::kCompleted ? kJobCompletedBody
                                 : end == JobEnd::kFailed  ? kJobFailedBody
                                                           : kJobCancelledBody;
  return std::string(start) + std::string(job);
}

void JobNotices::Started() {
  running_ = true;
  // Matches the 0.0 sent below, so a first Progress(0) sends nothing.
  shown_ = 0;
  notifier_->SetTaskbarProgress(0.0);
}

void JobNotices::Progress(int percent) {
  if (!running_) return;
  // Clamped before the comparison, so 120 after 100 counts as no change.
  percent = std::clamp(percent, 0, 100);
  if (shown_ == percent) return;
  shown_ = percent;
  notifier_->SetTaskbarProgress(percent / 100.0);
}

void JobNotices::Ended(JobEnd end, std::string_view job, bool windowActive) {
  if (!running_) return;
  running_ = false;
  shown_.reset();
  notifier_->SetTaskbarProgress(std::nullopt);
  if (!windowActive) notifier_->Notify(JobEndSummary(end), JobEndBody(end, job));
}

}  // namespace kl
