#include "status/status_worker.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console_status_view.h"
#include "platform/ui_thread.h"
#include "status/row_chain.h"
#include "support/recording_status_view.h"

namespace kl {
namespace {

class ThrowingWorker : public StatusWorker {
 public:
  ThrowingWorker(UiThread& ui, TStatusPage& status, std::function<void()> body)
      : StatusWorker(ui, status), body_(std::move(body)) {}
  ~ThrowingWorker() override { WaitFor(); }

 protected:
  void Execute() override { body_(); }

 private:
  std::function<void()> body_;
};

// What escapes a row's worker fails the operation with one log line, whatever was thrown; the
// chain goes on to the next row as after any other failure, and the finish step sees the error.
TEST(StatusWorker, AnEscapedExceptionIsTheOperationsErrorAndTheChainGoesOn) {
  struct Case {
    std::function<void()> raise;
    std::string line;
  };
  const Case cases[] = {
      {[] { throw 7; }, "Internal error: unknown exception"},
      {[] { throw std::runtime_error("disk gone"); }, "Internal error: disk gone"},
  };
  for (const Case& c : cases) {
    EventLoopUiThread ui;
    RecordingStatusView view;
    TStatusPage status(ui, view, "Kestralune");
    status.Show();
    RowChain chain;
    bool errorAtFinish = false;
    bool finished = false;
    chain.Start(
        {true, true},
        [&](size_t row) {
          return std::make_unique<ThrowingWorker>(ui, status, [&, row] {
            if (row == 0) c.raise();
            status.Log("row 1 ran");
          });
        },
        [&] { return status.CancelRequested(); },
        [&] {
          errorAtFinish = status.ErrorOccurred();
          finished = true;
        });
    ui.RunUntil([&] { return finished; });
    EXPECT_EQ(view.log, (std::vector<std::string>{c.line, "row 1 ran"}));
    EXPECT_TRUE(errorAtFinish) << c.line;
  }
}

}  // namespace
}  // namespace kl
