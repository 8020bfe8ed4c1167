// Waiting goes through a clock so that the long limits of the device layer (a busy drive is
// given five minutes) can be exercised by tests in milliseconds.
#pragma once

#include <atomic>
#include <cstdint>

namespace kl {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void SleepMs(uint32_t ms) = 0;
};

// Really sleeps the calling thread.
class SystemClock : public Clock {
 public:
  void SleepMs(uint32_t ms) override;
};

}  // namespace kl
