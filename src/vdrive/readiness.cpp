/*
 * Holds two spells, not ready and busy, each made of a command count and a deadline, and refuses
 * commands until both parts have run out.
 */
#include "vdrive/readiness.h"

#include <algorithm>

#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

// Commands that need the disc answer BECOMING READY this often after a load.
constexpr int kSpinUpCommands = 1;

}  // namespace

void Readiness::Reset(const DriveFaults& faults) {
  notReadyCommands_ = faults.notReadyCommands;
  notReadyUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(faults.notReadyMs);
}

void Readiness::SpinUp() {
  // Raises the count to 1 but never shortens a longer spell the faults set.
  notReadyCommands_ = std::max(notReadyCommands_, kSpinUpCommands);
}

void Readiness::StartBusy(const DriveFaults& faults, TSenseInfo busy) {
  busy_ = busy;
  busyCommands_ = faults.immedBusyCommands;
  busyUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(faults.immedBusyMs);
}

// Not ready is tested first, so its refusals leave the busy count untouched.
std::optional<TSenseInfo> Readiness::Admit() {
  if (notReadyCommands_ > 0) {
    --notReadyCommands_;
    return kSenseBecomingReady;
  }
  if (std::chrono::steady_clock::now() < notReadyUntil_) return kSenseBecomingReady;
  if (busyCommands_ > 0) {
    --busyCommands_;
    return busy_;
  }
  if (std::chrono::steady_clock::now() < busyUntil_) return busy_;
  return std::nullopt;
}

}  // namespace kl::vdrive
