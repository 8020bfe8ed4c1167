/*
 * Blocks the calling thread for at least the given milliseconds.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace kl {

void SystemClock::SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kl
