// A thread kept for the length of one job that is split in two, so that each round of the job
// runs half here and half on the other core without starting a thread per round.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace kl {

class SecondCore {
 public:
  // Starts the thread when the machine has more than one core and a thread can be had.
  SecondCore();
  ~SecondCore();
  SecondCore(const SecondCore&) = delete;
  SecondCore& operator=(const SecondCore&) = delete;

  bool Available() const { return thread_.joinable(); }
  // Runs `there` on the other thread while this one runs `here`, and returns when both have
  // ended; an exception from either is thrown here (this thread's first). Without the other
  // thread, both run here one after the other.
  void RunBoth(const std::function<void()>& there, const std::function<void()>& here);

 private:
  void Serve();

  // Guards the round below (job, done, stop, failure); changed_ wakes either side of it.
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void()>* job_ = nullptr;  // set while a round is out; cleared when done
  bool done_ = false;
  bool stop_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace kl
