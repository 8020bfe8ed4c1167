// The walk of a long operation over the selected rows of a list: one worker per selected row,
// one after another, the next one started from the previous one's completion handler, until the
// rows run out or the user cancels; then the operation's finish step. All of it runs on the
// user-interface thread; the workers' completion handlers are what move it on.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/worker_thread.h"

namespace kl {

class RowChain {
 public:
  // Makes the worker of one row (its position in the list, from 0), not yet started: the chain
  // gives it its completion handler and starts it.
  using WorkerFactory = std::function<std::unique_ptr<WorkerThread>(size_t row)>;

  RowChain() = default;
  // Waits for a running worker; a completion handler still queued then does nothing.
  ~RowChain();
  RowChain(const RowChain&) = delete;
  RowChain& operator=(const RowChain&) = delete;

  // Starts the worker of the first selected row, and the others after it. `cancelRequested` is
  // asked after each worker; `finish` runs once when the walk is over, at once when nothing is
  // selected. Ignored while a walk is running.
  void Start(std::vector<bool> selected, WorkerFactory makeWorker,
             std::function<bool()> cancelRequested, std::function<void()> finish);
  // True from Start until the finish step is called.
  bool Running() const { return running_; }

 private:
  void SkipUnselected();
  // Returns false when no row was left to start.
  bool StartNext();
  void WorkerEnded();
  void Finish();

  std::vector<bool> selected_;
  WorkerFactory makeWorker_;
  std::function<bool()> cancelRequested_;
  std::function<void()> finish_;
  size_t index_ = 0;
  bool running_ = false;
  std::unique_ptr<WorkerThread> worker_;
  // Completion handlers queued on the user-interface thread look here before touching the chain:
  // the chain (and its owner) may be gone by the time they run.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kl
