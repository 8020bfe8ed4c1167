#include "platform/ui_thread.h"

#include <chrono>
#include <memory>

namespace kl {

namespace {

// What a worker waiting in RunSync waits for.
struct SyncState {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
};

// Owned by the queued call only. It signals the waiting worker when the call is destroyed: after
// it ran, but also when it never runs because the queue itself is destroyed, or when fn leaves
// by an exception. Either way the worker is never left waiting for a call that cannot come.
class SyncRelease {
 public:
  explicit SyncRelease(std::shared_ptr<SyncState> state) : state_(std::move(state)) {}
  ~SyncRelease() {
    {
      std::lock_guard lock(state_->mutex);
      state_->done = true;
    }
    state_->cv.notify_all();
  }
  SyncRelease(const SyncRelease&) = delete;
  SyncRelease& operator=(const SyncRelease&) = delete;

 private:
  std::shared_ptr<SyncState> state_;
};

// The loop wakes at least this often so that a done() condition that changes without a queued
// call (a flag set by a worker) is noticed.
constexpr auto kIdlePoll = std::chrono::milliseconds(10);

}  // namespace

EventLoopUiThread::EventLoopUiThread() : owner_(std::this_thread::get_id()) {}

void EventLoopUiThread::RunSync(std::function<void()> fn) {
  if (IsUiThread()) {
    fn();
    return;
  }
  auto state = std::make_shared<SyncState>();
  auto release = std::make_shared<SyncRelease>(state);
  Post([fn = std::move(fn), release = std::move(release)] { fn(); });
  std::unique_lock lock(state->mutex);
  state->cv.wait(lock, [&] { return state->done; });
}

void EventLoopUiThread::Post(std::function<void()> fn) {
  // Notified under the lock: once it is released the UI thread may run the call and, at the end
  // of the program, destroy this object, so nothing of it may be touched afterwards.
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(fn));
  wake_.notify_all();
}

bool EventLoopUiThread::IsUiThread() const {
  return std::this_thread::get_id() == owner_;
}

int EventLoopUiThread::ProcessEvents() {
  if (!IsUiThread()) return 0;
  int ran = 0;
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run without the lock: the function may post or ask for more work itself.
    next();
    // Destroying the call here (not at the next pop) releases a RunSync caller right away.
    next = nullptr;
    ++ran;
  }
}

void EventLoopUiThread::RunUntil(const std::function<bool()>& done) {
  if (!IsUiThread()) return;
  while (!done()) {
    if (ProcessEvents() > 0) continue;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, kIdlePoll, [this] { return !queue_.empty(); });
  }
}

}  // namespace kl
