#include "app/cli/interrupt.h"

#include "platform/interrupt_signal.h"

namespace kl {

namespace {

// The one piece of global state of the command line: Ctrl-C belongs to the whole process.
std::atomic<bool> gInterrupted{false};
std::atomic<int> gInterrupts{0};

}  // namespace

void InstallInterruptHandler() {
  gInterrupts.store(0);
  RouteInterruptsToOwnThread([] {
    // The first Ctrl-C asks the operation to stop, a second one ends the program.
    if (gInterrupts.fetch_add(1) > 0) return false;
    gInterrupted.store(true);
    return true;
  });
}

const std::atomic<bool>& InterruptFlag() {
  return gInterrupted;
}

void ClearInterrupt() {
  gInterrupted.store(false);
}

}  // namespace kl
