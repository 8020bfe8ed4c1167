#include "status/row_chain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui_thread.h"
#include "support/journal.h"

namespace kl {
namespace {

class BodyWorker : public WorkerThread {
 public:
  BodyWorker(UiThread& ui, std::function<void()> body) : WorkerThread(ui), body_(std::move(body)) {}
  ~BodyWorker() override { WaitFor(); }

 protected:
  void Execute() override { body_(); }

 private:
  std::function<void()> body_;
};

// A chain whose workers write "run N" and whose finish step writes "finish"; the factory writes
// "make N" when the chain asks for row N's worker.
struct ChainRig {
  EventLoopUiThread ui;
  Journal journal;
  std::atomic<bool> cancel{false};
  int finished = 0;
  std::function<void(size_t row)> duringRow = [](size_t) {};
  std::unique_ptr<RowChain> chain = std::make_unique<RowChain>();

  void Start(std::vector<bool> selected) {
    chain->Start(
        std::move(selected),
        [this](size_t row) {
          journal.Add("make " + std::to_string(row));
          return std::make_unique<BodyWorker>(ui, [this, row] {
            journal.Add("run " + std::to_string(row));
            duringRow(row);
          });
        },
        [this] { return cancel.load(); },
        [this] {
          journal.Add("finish");
          ++finished;
        });
  }
  void RunToEnd() {
    ui.RunUntil([&] { return finished > 0; });
  }
};

// One worker per selected row, in row order, each made only after the one before it has run;
// unselected rows are passed over, wherever they are; a second Start meanwhile is ignored.
TEST(RowChain, RunsTheSelectedRowsOneAfterAnotherThenFinishes) {
  ChainRig rig;
  rig.Start({false, true, false, false, true, true, false});
  EXPECT_TRUE(rig.chain->Running());
  rig.chain->Start(
      {true}, [](size_t) -> std::unique_ptr<WorkerThread> { return nullptr; }, [] { return false; },
      [] { ADD_FAILURE() << "second walk finished"; });
  rig.RunToEnd();
  EXPECT_FALSE(rig.chain->Running());
  EXPECT_EQ(rig.finished, 1);
  EXPECT_EQ(rig.journal.Entries(), (std::vector<std::string>{"make 1", "run 1", "make 4", "run 4",
                                                             "make 5", "run 5", "finish"}));

  // Once finished, the chain walks again.
  rig.Start({true});
  rig.ui.RunUntil([&] { return rig.finished == 2; });
  EXPECT_EQ(rig.journal.Entries().size(), 10u);
}

// A cancel seen after a worker ends: no further worker, and the finish step runs.
TEST(RowChain, CancelStopsTheChain) {
  ChainRig rig;
  rig.duringRow = [&](size_t row) {
    if (row == 1) rig.cancel = true;
  };
  rig.Start({true, true, true, true});
  rig.RunToEnd();
  EXPECT_EQ(rig.journal.Entries(),
            (std::vector<std::string>{"make 0", "run 0", "make 1", "run 1", "finish"}));
  EXPECT_EQ(rig.finished, 1);
}

// Nothing to do: the finish step runs inside Start, so the operation's window gets its OK.
TEST(RowChain, NothingSelectedFinishesAtOnce) {
  for (const std::vector<bool>& selected : {std::vector<bool>{}, std::vector<bool>{false, false}}) {
    ChainRig rig;
    rig.Start(selected);
    EXPECT_EQ(rig.finished, 1);
    EXPECT_FALSE(rig.chain->Running());
    EXPECT_EQ(rig.journal.Entries(), std::vector<std::string>{"finish"});
    EXPECT_EQ(rig.ui.ProcessEvents(), 0);
  }
}

// The chain goes (its window closed) while a worker's completion handler is still queued: the
// handler runs later and must leave the chain's memory alone, making no worker and finishing
// nothing.
TEST(RowChain, AHandlerQueuedWhenTheChainIsGoneDoesNothing) {
  ChainRig rig;
  std::atomic<bool> ran{false};
  rig.duringRow = [&](size_t) { ran = true; };
  rig.Start({true, true});
  while (!ran) std::this_thread::yield();
  rig.chain.reset();  // waits for the worker, whose handler is then queued
  EXPECT_EQ(rig.ui.ProcessEvents(), 1);
  EXPECT_EQ(rig.journal.Entries(), (std::vector<std::string>{"make 0", "run 0"}));
  EXPECT_EQ(rig.finished, 0);
}

}  // namespace
}  // namespace kl
