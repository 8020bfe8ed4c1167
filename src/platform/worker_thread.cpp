#include "platform/worker_thread.h"

#include <exception>

namespace kl {

WorkerThread::WorkerThread(UiThread& ui) : ui_(ui) {}

WorkerThread::~WorkerThread() {
  // Destroyed by its own thread: nothing can be joined, and a joinable std::thread must not be
  // destroyed either.
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  WaitFor();
}

void WorkerThread::SetOnTerminate(std::function<void()> handler) {
  if (started_) return;
  onTerminate_ = std::move(handler);
}

void WorkerThread::Start() {
  if (started_) return;
  started_ = true;
  thread_ = std::thread(&WorkerThread::Run, this);
}

void WorkerThread::WaitFor() {
  // A thread cannot join itself; a completion path that ends up here on the worker must not
  // hang it.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void WorkerThread::Run() {
  // An exception leaving a thread's function would end the whole program; the operation fails
  // instead, and its completion handler moves things on as after any other end.
  try {
    Execute();
  } catch (const std::exception& e) {
    ReportFailure(e.what());
  } catch (...) {
    ReportFailure(kUnknownExceptionText);
  }
  try {
    BeforeTerminate();
  } catch (...) {
    // The completion handler still has to run.
  }
  finished_.store(true);
  // A copy is posted: the handler may run after this object is gone.
  if (onTerminate_) ui_.Post(onTerminate_);
}

void WorkerThread::ReportFailure(std::string_view what) {
  try {
    ExecuteFailed(what);
  } catch (...) {
    // Nothing more can be told, but the completion handler still has to run.
  }
}

}  // namespace kl
