#include "platform/interrupt_signal.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace kl {
namespace {

// A signal belongs to the whole process, and so does the one thread that takes it: the only
// process-wide state of the platform layer.
struct InterruptRoute {
  std::mutex mutex;
  std::function<bool()> onInterrupt;
  std::once_flag started;
};

InterruptRoute& Route() {
  static InterruptRoute route;
  return route;
}

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  return set;
}

[[noreturn]] void EndAsInterrupted() {
  const sigset_t set = InterruptSet();
  signal(SIGINT, SIG_DFL);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGINT);
  _exit(128 + SIGINT);  // not reached: the default action ends the program
}

void TakeInterrupts() {
  const sigset_t set = InterruptSet();
  for (;;) {
    int signalNumber = 0;
    if (sigwait(&set, &signalNumber) != 0) continue;
    std::function<bool()> onInterrupt;
    {
      std::lock_guard lock(Route().mutex);
      onInterrupt = Route().onInterrupt;
    }
    if (!onInterrupt || !onInterrupt()) EndAsInterrupted();
  }
}

}  // namespace

void RouteInterruptsToOwnThread(std::function<bool()> onInterrupt) {
  const sigset_t set = InterruptSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // An ignored signal would never reach the waiting thread (a shell starts background jobs
  // with SIGINT ignored); blocked, the default disposition only leaves it pending for it.
  signal(SIGINT, SIG_DFL);
  {
    std::lock_guard lock(Route().mutex);
    Route().onInterrupt = std::move(onInterrupt);
  }
  std::call_once(Route().started, [] { std::thread(TakeInterrupts).detach(); });
}

}  // namespace kl
