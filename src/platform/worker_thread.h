// A worker thread with the life cycle every long operation uses: created suspended, given its
// completion handler, then started. The handler runs on the user-interface thread after
// Execute has ended, returned or thrown. The object must outlive the thread; the destructor
// waits for it. A class whose Execute uses its own members calls WaitFor() in its own
// destructor as well: the base destructor runs only after those members are gone. The
// user-interface thread must keep running its queue while it waits for a worker that may still
// call Synchronize.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/ui_thread.h"

namespace kl {

// What a failure hook is told of an exception that is not a std::exception.
inline constexpr std::string_view kUnknownExceptionText = "unknown exception";
// The log line of a worker whose Execute was left by an exception.
inline std::string InternalErrorLine(std::string_view what) {
  return "Internal error: " + std::string(what);
}

class WorkerThread {
 public:
  explicit WorkerThread(UiThread& ui);
  virtual ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Only before Start.
  void SetOnTerminate(std::function<void()> handler);
  void Start();
  bool Started() const { return started_; }
  // True once Execute has returned (the completion handler may still be queued).
  bool Finished() const { return finished_.load(); }
  // Joins the thread; the completion handler is not run by this.
  void WaitFor();

 protected:
  virtual void Execute() = 0;
  // Called on the worker's thread when an exception leaves Execute, with its what() or
  // kUnknownExceptionText; the completion handler runs after it all the same. A worker that
  // reports to a status window reports it there as the operation's failure; an exception from
  // this hook is dropped.
  virtual void ExecuteFailed(std::string_view /*what*/) {}
  // Called on the worker's thread after Execute (and ExecuteFailed), before the completion
  // handler is posted: what the worker still has to hand to the user-interface thread is posted
  // here, so that it arrives before the handler.
  virtual void BeforeTerminate() {}
  // Runs fn on the user-interface thread and waits for it.
  void Synchronize(std::function<void()> fn) { ui_.RunSync(std::move(fn)); }
  UiThread& Ui() { return ui_; }

 private:
  void Run();
  void ReportFailure(std::string_view what);

  UiThread& ui_;
  std::function<void()> onTerminate_;
  std::thread thread_;
  bool started_ = false;
  // Set by the worker's thread, read by any: Finished() does not wait for the thread.
  std::atomic<bool> finished_{false};
};

}  // namespace kl
