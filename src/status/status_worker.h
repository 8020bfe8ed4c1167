// The worker of a long operation that reports to the status window. Whatever escapes its
// Execute ends as any other failure of the operation does: one line in the log and the error
// flag set, so the operation's end lines say it failed.
#pragma once

#include <string_view>

#include "platform/worker_thread.h"
#include "status/status_page.h"

namespace kl {

class StatusWorker : public WorkerThread {
 protected:
  StatusWorker(UiThread& ui, TStatusPage& status) : WorkerThread(ui), page_(status) {}

  void ExecuteFailed(std::string_view what) override {
    page_.Log(InternalErrorLine(what));
    page_.SetError();
  }
  void BeforeTerminate() override { page_.FlushProgress(); }

 private:
  TStatusPage& page_;
};

}  // namespace kl
