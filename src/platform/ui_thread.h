// The user-interface thread. Workers reach it only through RunSync (the worker waits until the
// function has run there) and Post (queued, e.g. a completion handler).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kl {

class UiThread {
 public:
  virtual ~UiThread() = default;
  // Runs fn on the user-interface thread and returns after it has run. Called on the
  // user-interface thread itself, fn runs at once.
  virtual void RunSync(std::function<void()> fn) = 0;
  // Queues fn to run on the user-interface thread later; returns at once.
  virtual void Post(std::function<void()> fn) = 0;
  virtual bool IsUiThread() const = 0;
};

// The command line's and the tests' user-interface thread: a small event loop on the thread
// that constructed it.
class EventLoopUiThread : public UiThread {
 public:
  EventLoopUiThread();

  void RunSync(std::function<void()> fn) override;
  void Post(std::function<void()> fn) override;
  bool IsUiThread() const override;

  // Runs queued functions until none is left; returns how many ran. UI thread only.
  int ProcessEvents();
  // Runs queued functions, waiting for more, until done() is true. UI thread only.
  void RunUntil(const std::function<bool()>& done);

 private:
  std::thread::id owner_;
  std::mutex mutex_;              // guards queue_
  std::condition_variable wake_;  // a call was queued
  std::deque<std::function<void()>> queue_;
};

}  // namespace kl
