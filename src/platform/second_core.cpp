/*
 * Runs the two halves of a round at once, on the caller and on one kept thread. RunBoth posts a
 * pointer to the job under the mutex, Serve runs it unlocked and reports through done_ and
 * failure_, and the destructor stops and joins the thread.
 */
#include "platform/second_core.h"

#include <system_error>

namespace kl {

SecondCore::SecondCore() {
  if (std::thread::hardware_concurrency() < 2) return;
  try {
    thread_ = std::thread([this] { Serve(); });
  } catch (const std::system_error&) {
    // No thread to be had: RunBoth does both halves itself.
  }
}

SecondCore::~SecondCore() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SecondCore::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A finished job's pointer stays set until RunBoth wakes; testing done_ as well keeps the job
    // from being run twice.
    changed_.wait(lock, [this] { return stop_ || (job_ != nullptr && !done_); });
    if (stop_) return;
    const std::function<void()>& job = *job_;
    lock.unlock();
    std::exception_ptr failure;
    try {
      job();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    failure_ = failure;
    done_ = true;
    changed_.notify_all();
  }
}

// There is one job slot, so rounds must not overlap: a second caller would overwrite the first
// one's job.
void SecondCore::RunBoth(const std::function<void()>& there, const std::function<void()>& here) {
  if (!Available()) {
    here();
    there();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    job_ = &there;
    done_ = false;
    failure_ = nullptr;
  }
  changed_.notify_all();
  std::exception_ptr mine;
  try {
    here();
  } catch (...) {
    mine = std::current_exception();
  }
  std::exception_ptr theirs;
  {
    // `there` lives in the caller's frame: wait for it even when `here` failed.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    job_ = nullptr;
    theirs = failure_;
  }
  if (mine) std::rethrow_exception(mine);
  if (theirs) std::rethrow_exception(theirs);
}

}  // namespace kl
