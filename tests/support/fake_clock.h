// A clock for tests.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace kl {

// Sleeps no time at all: it only advances its own count of milliseconds, which a fake drive can
// read to decide how long it stays busy. Safe to share between threads.
class FakeClock : public Clock {
 public:
  void SleepMs(uint32_t ms) override {
    nowMs_ += ms;
    ++sleeps_;
  }
  uint64_t NowMs() const { return nowMs_.load(); }
  uint64_t Sleeps() const { return sleeps_.load(); }
  void Reset() {
    nowMs_ = 0;
    sleeps_ = 0;
  }

 private:
  std::atomic<uint64_t> nowMs_{0};
  std::atomic<uint64_t> sleeps_{0};
};

}  // namespace kl
