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
