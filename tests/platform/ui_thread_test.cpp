#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui_thread.h"
#include "platform/worker_thread.h"
#include "support/journal.h"

namespace kl {
namespace {

using namespace std::chrono_literals;

TEST(EventLoopUiThread, RunSyncFromWorkerWaitsUntilTheUiThreadRanIt) {
  EventLoopUiThread ui;
  const std::thread::id uiId = std::this_thread::get_id();
  std::thread::id ranOn;
  int value = 0;  // written on the UI thread, read by the worker after RunSync: no lock needed
  std::atomic<bool> returned{false};
  int seenByWorker = -1;

  std::thread worker([&] {
    ui.RunSync([&] {
      ranOn = std::this_thread::get_id();
      value = 42;
    });
    seenByWorker = value;
    returned = true;
  });
  // However long the UI thread does not look at its queue, the worker stays inside RunSync.
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(value, 0);

  ui.RunUntil([&] { return returned.load(); });
  worker.join();
  EXPECT_EQ(ranOn, uiId);
  EXPECT_EQ(seenByWorker, 42);
}

TEST(EventLoopUiThread, PostAndRunSyncFromOneWorkerRunInTheOrderIssued) {
  EventLoopUiThread ui;
  Journal journal;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    ui.Post([&] { journal.Add("post 1"); });
    ui.RunSync([&] { journal.Add("sync 2"); });
    journal.Add("worker after sync 2");
    ui.Post([&] { journal.Add("post 3"); });
    ui.RunSync([&] { journal.Add("sync 4"); });
    done = true;
  });
  ui.RunUntil([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"post 1", "sync 2", "worker after sync 2",
                                                         "post 3", "sync 4"}));
}

TEST(EventLoopUiThread, OnTheUiThreadRunSyncRunsInlineAlsoInsideAQueuedCall) {
  EventLoopUiThread ui;
  Journal journal;
  ui.RunSync([&] { journal.Add("inline"); });
  EXPECT_EQ(journal.Entries(), std::vector<std::string>{"inline"});

  ui.Post([&] {
    journal.Add("queued");
    ui.RunSync([&] { journal.Add("nested sync"); });
    ui.Post([&] { journal.Add("posted from queued"); });
    journal.Add("queued end");
  });
  // Calls posted while the queue runs are run by the same ProcessEvents.
  EXPECT_EQ(ui.ProcessEvents(), 2);
  EXPECT_EQ(journal.Entries(), (std::vector<std::string>{"inline", "queued", "nested sync",
                                                         "queued end", "posted from queued"}));
  EXPECT_EQ(ui.ProcessEvents(), 0);
}

TEST(EventLoopUiThread, OnlyTheOwningThreadRunsTheQueue) {
  EventLoopUiThread ui;
  bool ran = false;
  ui.Post([&] { ran = true; });
  int ranElsewhere = -1;
  bool uiElsewhere = true;
  std::thread other([&] {
    uiElsewhere = ui.IsUiThread();
    ranElsewhere = ui.ProcessEvents();
    ui.RunUntil([] { return false; });  // returns at once off the UI thread
  });
  other.join();
  EXPECT_FALSE(uiElsewhere);
  EXPECT_EQ(ranElsewhere, 0);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(ui.IsUiThread());
  EXPECT_EQ(ui.ProcessEvents(), 1);
  EXPECT_TRUE(ran);
}

// RunUntil also returns for a condition that changes without anything being queued.
TEST(EventLoopUiThread, RunUntilNoticesAFlagSetWithoutAQueuedCall) {
  EventLoopUiThread ui;
  std::atomic<bool> flag{false};
  std::thread worker([&] {
    std::this_thread::sleep_for(20ms);
    flag = true;
  });
  ui.RunUntil([&] { return flag.load(); });
  worker.join();
  EXPECT_TRUE(flag.load());
}

// A worker whose body is given by the test. It waits for its thread in its own destructor, as
// every worker whose Execute uses its members must. What its failure hook was told is kept
// (read once the completion handler ran); the hook throws as well when told to.
class TestWorker : public WorkerThread {
 public:
  TestWorker(UiThread& ui, std::function<void(TestWorker&)> body, bool hookThrows = false)
      : WorkerThread(ui), body_(std::move(body)), hookThrows_(hookThrows) {}
  ~TestWorker() override { WaitFor(); }
  using WorkerThread::Synchronize;

  std::vector<std::string> failures;

 protected:
  void Execute() override { body_(*this); }
  void ExecuteFailed(std::string_view what) override {
    failures.emplace_back(what);
    if (hookThrows_) throw std::runtime_error("the report failed too");
  }

 private:
  std::function<void(TestWorker&)> body_;
  bool hookThrows_;
};

// A worker that leaves the failure hook as it is.
class PlainWorker : public WorkerThread {
 public:
  explicit PlainWorker(UiThread& ui) : WorkerThread(ui) {}
  ~PlainWorker() override { WaitFor(); }

 protected:
  void Execute() override { throw 42; }
};

TEST(WorkerThread, RunsOnlyAfterStartAndPostsItsHandlerToTheUiThreadAfterExecute) {
  EventLoopUiThread ui;
  const std::thread::id uiId = std::this_thread::get_id();
  Journal journal;
  std::atomic<bool> handlerRan{false};
  auto worker = std::make_unique<TestWorker>(ui, [&](TestWorker& self) {
    journal.Add("execute");
    self.Synchronize(
        [&] { journal.Add(std::this_thread::get_id() == uiId ? "sync on ui" : "sync elsewhere"); });
    journal.Add("execute end");
  });
  bool finishedSeenByHandler = false;
  worker->SetOnTerminate([&] {
    journal.Add(std::this_thread::get_id() == uiId ? "handler on ui" : "handler elsewhere");
    finishedSeenByHandler = worker->Finished();
    handlerRan = true;
  });

  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(worker->Started());
  EXPECT_FALSE(worker->Finished());
  EXPECT_TRUE(journal.Entries().empty());

  worker->Start();
  EXPECT_TRUE(worker->Started());
  ui.RunUntil([&] { return handlerRan.load(); });
  EXPECT_EQ(journal.Entries(),
            (std::vector<std::string>{"execute", "sync on ui", "execute end", "handler on ui"}));
  EXPECT_TRUE(finishedSeenByHandler);
}

TEST(WorkerThread, HandlerStillRunsWhenTheWorkerIsGoneBeforeTheQueueIsProcessed) {
  EventLoopUiThread ui;
  bool handlerRan = false;
  {
    TestWorker worker(ui, [](TestWorker&) {});
    worker.SetOnTerminate([&] { handlerRan = true; });
    worker.Start();
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    EXPECT_FALSE(handlerRan);  // it is queued, not run on the worker
  }
  EXPECT_EQ(ui.ProcessEvents(), 1);
  EXPECT_TRUE(handlerRan);
}

TEST(WorkerThread, DestroyingARunningWorkerWaitsForItsThread) {
  EventLoopUiThread ui;
  std::atomic<bool> entered{false};
  std::atomic<bool> left{false};
  auto worker = std::make_unique<TestWorker>(ui, [&](TestWorker&) {
    entered = true;
    std::this_thread::sleep_for(50ms);
    left = true;
  });
  worker->Start();
  while (!entered) std::this_thread::yield();
  worker.reset();
  EXPECT_TRUE(left.load());
}

// Whatever leaves Execute, std::exception or not, reaches the failure hook instead of ending the
// program, and the completion handler runs all the same, even when the hook fails as well.
TEST(WorkerThread, AnExceptionFromExecuteIsReportedAndTheHandlerStillRuns) {
  struct Case {
    std::function<void()> raise;
    bool hookThrows;
    std::string what;
  };
  const Case cases[] = {
      {[] { throw 7; }, false, std::string(kUnknownExceptionText)},
      {[] { throw std::runtime_error("disk gone"); }, false, "disk gone"},
      {[] { throw std::out_of_range("bad index"); }, true, "bad index"},
  };
  for (const Case& c : cases) {
    EventLoopUiThread ui;
    bool handlerRan = false;
    TestWorker worker(
        ui, [&](TestWorker&) { c.raise(); }, c.hookThrows);
    worker.SetOnTerminate([&] { handlerRan = true; });
    worker.Start();
    ui.RunUntil([&] { return handlerRan; });
    EXPECT_TRUE(worker.Finished()) << c.what;
    EXPECT_EQ(worker.failures, std::vector<std::string>{c.what});
  }

  EventLoopUiThread ui;
  bool handlerRan = false;
  PlainWorker plain(ui);
  plain.SetOnTerminate([&] { handlerRan = true; });
  plain.Start();
  ui.RunUntil([&] { return handlerRan; });
  EXPECT_TRUE(plain.Finished());
}

TEST(WorkerThread, ANeverStartedWorkerRunsNothing) {
  EventLoopUiThread ui;
  bool ran = false;
  {
    TestWorker idle(ui, [&](TestWorker&) { ran = true; });
    idle.SetOnTerminate([&] { ran = true; });
  }
  EXPECT_EQ(ui.ProcessEvents(), 0);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace kl
