#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kl {
namespace {

// The nice value of kNormal: the process's own at the first call.
int NormalNice() {
  static const int nice = [] {
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? value : 0;
  }();
  return nice;
}

int NiceOf(ThreadPriority priority) {
  const int normal = NormalNice();
  switch (priority) {
    case ThreadPriority::kIdle:
      return 19;
    case ThreadPriority::kLowest:
      return std::min(19, normal + 2);
    case ThreadPriority::kNormal:
      break;
  }
  return normal;
}

}  // namespace

bool ThreadPriorityCanReturn() {
  if (geteuid() == 0) return true;
  // RLIMIT_NICE allows nice values down to 20 - limit.
  rlimit limit{};
  if (getrlimit(RLIMIT_NICE, &limit) != 0) return false;
  if (limit.rlim_cur == RLIM_INFINITY) return true;
  return 20 - static_cast<long long>(limit.rlim_cur) <= NormalNice();
}

void SetCurrentThreadPriority(ThreadPriority priority) {
  const int nice = NiceOf(priority);
  if (nice != NormalNice() && !ThreadPriorityCanReturn()) return;
  // On Linux a nice value belongs to the thread: PRIO_PROCESS with the thread's own id.
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  // A refusal leaves the thread where it is, which is always a level it can work at.
  (void)setpriority(PRIO_PROCESS, tid, nice);
}

}  // namespace kl
