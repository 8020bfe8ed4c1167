#include "app/cli/interrupt.h"

#include <signal.h>

namespace kl {

namespace {

// The one piece of global state of the command line: a signal handler has nowhere else to
// write. A lock-free atomic store is all the handler does, which is async-signal-safe.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int /*signal*/) {
  gInterrupted.store(true);
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the first Ctrl-C asks the operation to stop, a second one ends the program.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}

const std::atomic<bool>& InterruptFlag() {
  return gInterrupted;
}

void ClearInterrupt() {
  gInterrupted.store(false);
}

}  // namespace kl
