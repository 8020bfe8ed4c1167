// Everything one long operation of the command line needs: this thread as the user-interface
// thread, boxes on the console, the status model with its console view, and the loop that runs
// until the operation allows the status to close, with Ctrl-C as the Cancel button.
#pragma once

#include <unistd.h>

#include <atomic>
#include <iostream>
#include <string>

#include "app/cli/cli.h"
#include "formats/calculations.h"
#include "platform/console_status_view.h"
#include "platform/console_ui_services.h"
#include "platform/ui_thread.h"
#include "status/status_page.h"

namespace kl {

inline bool IsTerminal(const std::ostream& err) {
  return &err == &std::cerr && isatty(STDERR_FILENO) == 1;
}

// Everything one operation on the layout needs, on this thread as the user-interface thread.
struct OperationSetup {
  OperationSetup(std::ostream& out, std::ostream& err, bool yes, bool terminal)
      : ui(err, yes), view(out, err, terminal), status(uiThread, view, std::string(kCliName)) {
    status.SetProgressObserver([this](int64_t sectors) {
      view.SetThroughput(static_cast<long long>(sectors) * kRawSectorSize);
    });
  }

  // Runs the user-interface loop until the operation allows the status to close; Ctrl-C is
  // the Cancel button.
  void RunUntilEnd(const std::atomic<bool>* interrupted) {
    uiThread.RunUntil([&] {
      if (interrupted != nullptr && interrupted->load() && status.CancelEnabled()) status.Cancel();
      return status.CloseAllowed();
    });
  }

  int ExitStatus() const {
    if (status.CancelRequested()) return kExitCancelled;
    return status.ErrorOccurred() ? kExitFailed : kExitOk;
  }

  EventLoopUiThread uiThread;
  ConsoleUiServices ui;
  ConsoleStatusView view;
  TStatusPage status;
};

}  // namespace kl
