#include "status/status_page.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/console_status_view.h"
#include "platform/ui_thread.h"
#include "status/status_worker.h"
#include "support/recording_status_view.h"

namespace kl {
namespace {

struct StatusFixture {
  EventLoopUiThread ui;
  RecordingStatusView view;
  TStatusPage page{ui, view, "Kestralune"};
};

TEST(StatusPage, ShowClearsCancelButKeepsErrorFlags) {
  StatusFixture f;
  f.page.SetError();
  f.page.SetWriterFailed();
  f.page.Show();
  f.page.Cancel();
  EXPECT_TRUE(f.page.CancelRequested());
  EXPECT_FALSE(f.page.CancelEnabled());  // once per operation
  f.page.AllowClose();
  ASSERT_TRUE(f.page.Close());

  f.page.Show();
  EXPECT_FALSE(f.page.CancelRequested());
  EXPECT_TRUE(f.page.CancelEnabled());
  EXPECT_TRUE(f.page.ErrorOccurred());
  EXPECT_TRUE(f.page.WriterFailed());
  f.page.ResetFlags();
  EXPECT_FALSE(f.page.ErrorOccurred());
  EXPECT_FALSE(f.page.WriterFailed());
}

TEST(StatusPage, CloseIsRefusedUntilAllowedThenRestoresTitleAndWindow) {
  StatusFixture f;
  std::vector<bool> hidden;
  f.page.SetHiddenForm([&](bool visible) { hidden.push_back(visible); });
  f.page.HideWriteCache = true;
  f.page.Show();
  EXPECT_EQ(hidden, std::vector<bool>{false});
  f.page.ShowProgress(1, 2, 1, 3, kTitleCheck);
  EXPECT_EQ(f.view.title, "Check [33%]");
  EXPECT_FALSE(f.page.Close());
  EXPECT_TRUE(f.page.Shown());
  f.page.AllowClose();
  EXPECT_FALSE(f.page.CancelEnabled());
  EXPECT_TRUE(f.page.Close());
  EXPECT_EQ(f.view.title, "Kestralune");
  EXPECT_FALSE(f.page.HideWriteCache);
  EXPECT_EQ(hidden, (std::vector<bool>{false, true}));
}

TEST(StatusPage, ShowEmptiesLogAndBars) {
  StatusFixture f;
  f.page.SetOperation("[Converting]");
  f.page.Show();
  f.page.Log("old line");
  f.page.ShowProgress(5, 5, 5, 5, kTitleChunk);
  f.page.AllowClose();
  f.page.Close();
  f.page.Show();
  EXPECT_TRUE(f.view.log.empty());
  EXPECT_EQ(f.view.bars[0], 0);
  EXPECT_EQ(f.view.bars[1], 0);
  EXPECT_EQ(f.view.trackCaption, kTrackProgressCaption);
  EXPECT_EQ(f.view.operationCaption, "[Converting]");
}

// Halves to even, and a bar never leaves 0 ... 100 (the chunker's done count may pass the grand
// total, which leaves out INDEX 00 pregaps).
TEST(StatusPage, ProgressRoundsHalvesToEvenAndClamps) {
  StatusFixture f;
  f.page.Show();
  struct Case {
    int64_t done, expected;
    int bar;
  };
  for (const Case& c : {Case{1, 200, 0}, Case{3, 200, 2}, Case{5, 200, 2}, Case{7, 200, 4},
                        Case{250, 200, 100}, Case{0, 0, 0}}) {
    f.page.ShowProgress(c.done, c.expected, c.done, c.expected, kTitleBurn);
    EXPECT_EQ(f.view.bars[0], c.bar) << c.done << "/" << c.expected;
    EXPECT_EQ(f.view.bars[1], c.bar);
    EXPECT_EQ(f.view.title, "Burn [" + std::to_string(c.bar) + "%]");
  }
}

// A worker's lines reach the view on the user-interface thread, in order, and the worker goes
// on only after each one is there; the observer sees the sectors done.
TEST(StatusPage, WorkerLinesArriveInOrderOnTheUiThread) {
  StatusFixture f;
  f.page.Show();
  std::vector<int64_t> observed;
  f.page.SetProgressObserver([&](int64_t sectors) {
    EXPECT_TRUE(f.ui.IsUiThread());
    observed.push_back(sectors);
  });
  bool finished = false;
  std::thread worker([&] {
    for (int i = 0; i < 50; ++i) {
      f.page.Log("line " + std::to_string(i));
      EXPECT_EQ(f.view.log.size(), static_cast<size_t>(i) + 1);
    }
    f.page.ShowProgress(10, 10, 40, 80, kTitleCopy);
    f.ui.Post([&] { finished = true; });
  });
  f.ui.RunUntil([&] { return finished; });
  worker.join();
  ASSERT_EQ(f.view.log.size(), 50u);
  EXPECT_EQ(f.view.log[49], "line 49");
  EXPECT_EQ(observed, std::vector<int64_t>{40});
  EXPECT_EQ(f.view.title, "Copy [50%]");
}

// A worker's progress never waits for the window: here the user-interface thread runs nothing
// until the worker is done (a wait for it would hang the test). The thousand updates arrive as
// one that shows the last values; posted lines and the caption arrive in order with it.
TEST(StatusPage, WorkerProgressIsPostedAndCoalesced) {
  StatusFixture f;
  f.page.Show();
  std::vector<int64_t> observed;
  f.page.SetProgressObserver([&](int64_t sectors) { observed.push_back(sectors); });
  std::thread worker([&] {
    for (int i = 1; i <= 1000; ++i) {
      f.page.ShowProgress(i, 1000, i, 2000, kTitleBurn);
      if (i % 100 == 0) f.page.PostLog("line " + std::to_string(i / 100));
    }
    f.page.SetBar(StatusBar::kBuffer, 42);
    f.page.SetCaption(StatusCaption::kTrackProgress, "Writing Track 1");
  });
  worker.join();
  EXPECT_TRUE(f.view.log.empty());
  EXPECT_EQ(f.ui.ProcessEvents(), 10 + 1 + 1) << "ten lines, the caption, one update";
  std::vector<std::string> lines;
  for (int i = 1; i <= 10; ++i) lines.push_back("line " + std::to_string(i));
  EXPECT_EQ(f.view.log, lines);
  EXPECT_EQ(f.view.bars[static_cast<int>(StatusBar::kTrack)], 100);
  EXPECT_EQ(f.view.bars[static_cast<int>(StatusBar::kTotal)], 50);
  EXPECT_EQ(f.view.bars[static_cast<int>(StatusBar::kBuffer)], 42);
  EXPECT_EQ(f.view.title, "Burn [50%]");
  EXPECT_EQ(f.view.trackCaption, "Writing Track 1");
  EXPECT_EQ(observed, std::vector<int64_t>{1000});

  // On the user-interface thread an update shows at once, over an older one still on its way.
  std::thread late([&] { f.page.SetBar(StatusBar::kTrack, 10); });
  late.join();
  f.page.SetBar(StatusBar::kTrack, 20);
  EXPECT_EQ(f.view.bars[static_cast<int>(StatusBar::kTrack)], 20);
  f.ui.ProcessEvents();
  EXPECT_EQ(f.view.bars[static_cast<int>(StatusBar::kTrack)], 20);
}

// Updates come to the window at most every kProgressInterval; one held back is not lost: it
// arrives with the next posted line, and a worker's last values arrive before its end handler.
TEST(StatusPage, ProgressHeldBackArrivesWithTheNextLineAndBeforeTheEnd) {
  StatusFixture f;
  f.page.Show();
  const auto track = [&] { return f.view.bars[static_cast<int>(StatusBar::kTrack)]; };
  std::thread first([&] {
    f.page.SetBar(StatusBar::kTrack, 10);
    f.page.SetBar(StatusBar::kTrack, 20);
    f.page.PostLog("line");
  });
  first.join();
  f.ui.ProcessEvents();
  EXPECT_EQ(track(), 20);

  class Worker : public StatusWorker {
   public:
    Worker(UiThread& ui, TStatusPage& page) : StatusWorker(ui, page), page_(page) {}
    ~Worker() override { WaitFor(); }

   protected:
    void Execute() override {
      page_.SetBar(StatusBar::kTrack, 30);
      page_.SetBar(StatusBar::kTrack, 40);
    }

   private:
    TStatusPage& page_;
  };
  Worker worker(f.ui, f.page);
  int atEnd = -1;
  worker.SetOnTerminate([&] { atEnd = track(); });
  worker.Start();
  f.ui.RunUntil([&] { return atEnd >= 0; });
  EXPECT_EQ(atEnd, 40);
}

// The flags are written and read from several threads at once.
TEST(StatusPage, FlagsFromManyThreads) {
  StatusFixture f;
  f.page.Show();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 1000; ++k) {
        f.page.SetError();
        (void)f.page.CancelRequested();
        f.page.SetWriterFailed();
      }
    });
  }
  f.page.Cancel();
  for (auto& t : threads) t.join();
  EXPECT_TRUE(f.page.CancelRequested());
  EXPECT_TRUE(f.page.ErrorOccurred());
  EXPECT_TRUE(f.page.WriterFailed());
}

}  // namespace
}  // namespace kl
