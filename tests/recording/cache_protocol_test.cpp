#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/console_status_view.h"
#include "platform/ui_thread.h"
#include "recording/packet_source.h"
#include "recording/packet_writer.h"
#include "recording/queued_sink.h"
#include "recording/recording_thread.h"
#include "scsi/sense_texts.h"
#include "status/status_page.h"
#include "support/recording_status_view.h"

namespace kl {
namespace {

constexpr int32_t kSectorsPerPacket = 27;
constexpr int32_t kBytesPerSector = 2368;

// What the writer sent: the packets' addresses and a mark from each end of their data. It can
// fail the write at one address, and hold the first write until released.
class Recorder {
 public:
  int32_t failAt = INT32_MIN;
  bool holdFirstWrite = false;

  bool Write(const TPacket& packet) {
    std::unique_lock lock(mutex_);
    ++entered_;
    if (holdFirstWrite) changed_.wait(lock, [this] { return released_; });
    if (packet.Lba == failAt) return true;
    lbas_.push_back(packet.Lba);
    marks_.push_back(packet.Data[0]);
    marks_.push_back(packet.Data[packet.ByteCount - 1]);
    return false;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }
  int Entered() const {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  std::vector<int32_t> Lbas() const {
    std::lock_guard lock(mutex_);
    return lbas_;
  }
  std::vector<uint8_t> Marks() const {
    std::lock_guard lock(mutex_);
    return marks_;
  }

 private:
  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  bool released_ = false;
  int entered_ = 0;
  std::vector<int32_t> lbas_;
  std::vector<uint8_t> marks_;
};

// Writes through the Recorder; notes how many packets waited at its first write.
class TestWriter : public PacketWriter {
 public:
  explicit TestWriter(Recorder& recorder) : recorder_(recorder) {}

  std::atomic<int> waitingAtFirstWrite{-1};

  ThreadPriority WriterPriority() const override { return ThreadPriority::kNormal; }
  void Begin(const RecordingLog& /*log*/, int64_t /*expected*/) override {}
  bool Write(const TPacket& packet, int64_t before, int waiting, const RecordingLog& /*log*/,
             TSenseInfo& sense) override {
    if (before == 0) waitingAtFirstWrite = waiting;
    if (!recorder_.Write(packet)) return false;
    sense = kSenseWriteError;
    return true;
  }
  void End(const RecordingLog& log, int64_t /*written*/) override { log("cache synchronised"); }

 private:
  Recorder& recorder_;
};

// How a source that gives up does it: returning early, or by an exception.
enum class GiveUp { kReturn, kThrow };

// Builds `count` packets of 27 sectors; can give up after `giveUpAfter` packets as a source
// does on a failure of its own.
class TestSource : public PacketSource {
 public:
  TestSource(int count, int giveUpAfter, GiveUp giveUp)
      : count_(count), giveUpAfter_(giveUpAfter), giveUp_(giveUp) {}

  std::atomic<int> built{0};
  std::atomic<int> queued{0};

  ThreadPriority Priority() const override { return ThreadPriority::kNormal; }
  bool Prepare() override { return false; }
  SinkTotals Totals() const override { return {0, int64_t{count_} * kSectorsPerPacket}; }
  SourceEnd Produce(PacketSink& sink) override {
    for (int i = 0; i < count_; ++i) {
      if (i == giveUpAfter_ && giveUp_ == GiveUp::kThrow) throw std::runtime_error("file gone");
      if (i == giveUpAfter_ || sink.StopRequested()) return SourceEnd::kStopped;
      auto packet = std::make_unique<TPacket>();
      packet->Lba = i * kSectorsPerPacket;
      packet->SectorCount = kSectorsPerPacket;
      packet->ByteCount = kSectorsPerPacket * kBytesPerSector;
      packet->Data[0] = static_cast<uint8_t>(i);
      packet->Data[packet->ByteCount - 1] = static_cast<uint8_t>(~i);
      ++built;
      if (sink.Put(std::move(packet), i + 1, count_) != SinkResult::kTaken) {
        return SourceEnd::kStopped;
      }
      ++queued;
    }
    return SourceEnd::kComplete;
  }

 private:
  int count_;
  int giveUpAfter_;
  GiveUp giveUp_;
};

// Keeps every value the write cache bar was given.
class CacheBarView : public RecordingStatusView {
 public:
  void SetBar(StatusBar bar, int percent) override {
    RecordingStatusView::SetBar(bar, percent);
    if (bar == StatusBar::kBuffer) cacheBar.push_back(percent);
  }
  std::vector<int> cacheBar;
};

// One recording thread with the cache, driven by the test's event loop. The thread's end
// handler stands in for the recording's: it notes what the log held when it ran.
struct Pair {
  EventLoopUiThread ui;
  CacheBarView view;
  TStatusPage status{ui, view, "Kestralune"};
  Recorder recorder;
  TestSource* source = nullptr;
  TestWriter* writer = nullptr;
  QueuedSink* sink = nullptr;
  std::unique_ptr<RecordingThread> thread;
  bool readerEnded = false;
  std::vector<std::string> logAtReaderEnd;

  void Start(int count, int giveUpAfter = -1, GiveUp giveUp = GiveUp::kReturn) {
    status.Show();
    view.cacheBar.clear();
    auto ownSource = std::make_unique<TestSource>(count, giveUpAfter, giveUp);
    auto ownWriter = std::make_unique<TestWriter>(recorder);
    source = ownSource.get();
    writer = ownWriter.get();
    thread = std::make_unique<RecordingThread>(
        ui, status, std::move(ownSource), std::move(ownWriter), [this](PacketWriter& w) {
          auto queued = std::make_unique<QueuedSink>(ui, status, w, kTitleBurn,
                                                     ThreadPriority::kNormal, false);
          sink = queued.get();
          return queued;
        });
    thread->SetOnTerminate([this] {
      logAtReaderEnd = view.log;
      readerEnded = true;
    });
    thread->Start();
  }
  void RunToEnd() {
    ui.RunUntil([this] { return readerEnded; });
  }
  int LeftInCache() const { return sink->Queue().Count(); }
};

std::vector<int32_t> LbasOfPackets(int count) {
  std::vector<int32_t> lbas;
  for (int i = 0; i < count; ++i) lbas.push_back(i * kSectorsPerPacket);
  return lbas;
}

const std::vector<std::string> kCleanEnd = {"Thread2: cache synchronised",
                                            "Thread1: Thread 2 has terminated"};

TEST(CacheProtocol, PacketsReachTheRecorderWholeAndInOrderAndTheCacheEmpties) {
  Pair pair;
  pair.Start(100);
  pair.RunToEnd();

  EXPECT_EQ(pair.recorder.Lbas(), LbasOfPackets(100));
  std::vector<uint8_t> marks;
  for (int i = 0; i < 100; ++i) {
    marks.push_back(static_cast<uint8_t>(i));
    marks.push_back(static_cast<uint8_t>(~i));
  }
  EXPECT_EQ(pair.recorder.Marks(), marks) << "a packet's data from its first to its last byte";
  EXPECT_EQ(pair.LeftInCache(), 0);
  EXPECT_EQ(pair.view.log, kCleanEnd);
  EXPECT_FALSE(pair.status.ErrorOccurred());
  EXPECT_FALSE(pair.status.WriterFailed());

  // The reader's bar goes up to a full cache before the writer takes anything, and the writer's
  // last update shows it empty; no value is ever outside the bar.
  const std::vector<int>& bar = pair.view.cacheBar;
  ASSERT_FALSE(bar.empty());
  EXPECT_EQ(std::vector<int>(bar.begin(), bar.begin() + 3), (std::vector<int>{3, 6, 10}));
  EXPECT_EQ(*std::max_element(bar.begin(), bar.end()), 100);
  EXPECT_EQ(*std::min_element(bar.begin(), bar.end()), 0);
  EXPECT_EQ(bar.back(), 0);
}

// The writer starts when 31 packets wait, not before; a stream shorter than that is written all
// the same, the writer starting once the last packet is queued.
TEST(CacheProtocol, WriterStartsWithAFullCacheOrAfterTheLastPacket) {
  struct Case {
    int packets;
    int queuedAtStart;
  };
  for (const Case& c : {Case{1, 1}, Case{30, 30}, Case{31, 31}, Case{32, 31}, Case{45, 31}}) {
    Pair pair;
    pair.Start(c.packets);
    pair.RunToEnd();
    EXPECT_EQ(pair.writer->waitingAtFirstWrite, c.queuedAtStart) << c.packets;
    EXPECT_EQ(pair.recorder.Lbas(), LbasOfPackets(c.packets)) << c.packets;
    EXPECT_EQ(pair.view.log, kCleanEnd) << c.packets;
  }
}

// A failed write: nothing after it is written, the reader stops, the log tells the failure in
// the writer's lines before the reader's line on the writer's end, and the reader's own end
// comes last, with both flags raised.
TEST(CacheProtocol, AFailedWriteStopsWriterAndReader) {
  Pair pair;
  pair.recorder.failAt = 2 * kSectorsPerPacket;
  pair.Start(500);
  pair.RunToEnd();

  EXPECT_EQ(pair.recorder.Lbas(), LbasOfPackets(2));
  const std::vector<std::string> expected = {
      "Thread2: Write Error @ Sector 54", "Thread2: " + SenseHexText(kSenseWriteError),
      "Thread2: " + std::string(SenseDescription(kSenseWriteError)), "Thread2: cache synchronised",
      "Thread1: Thread 2 has terminated"};
  EXPECT_EQ(pair.view.log, expected);
  EXPECT_EQ(pair.logAtReaderEnd, expected);
  EXPECT_TRUE(pair.status.WriterFailed());
  EXPECT_TRUE(pair.status.ErrorOccurred());
  // Two packets left the cache, which holds at most 31; the reader built at most one more.
  EXPECT_LE(pair.source->queued, 2 + kCacheSlots);
  EXPECT_LE(pair.source->built, pair.source->queued + 1);
  EXPECT_EQ(pair.LeftInCache(), pair.source->queued - 2);
}

// Cancel while the reader waits on a full cache and the writer is inside a write: the write in
// hand ends, no other is made, the reader gives up the packet it holds, and both threads end.
// Packets left in the cache are freed with the list (the sanitizer build checks it).
TEST(CacheProtocol, CancelWithAFullCacheEndsBothThreads) {
  Pair pair;
  pair.recorder.holdFirstWrite = true;
  pair.Start(1000);
  pair.ui.RunUntil(
      [&] { return pair.recorder.Entered() == 1 && pair.LeftInCache() == kCacheSlots; });
  pair.status.Cancel();
  pair.recorder.Release();
  pair.RunToEnd();

  EXPECT_TRUE(pair.thread->Finished());
  EXPECT_EQ(pair.recorder.Lbas(), LbasOfPackets(1));
  EXPECT_EQ(pair.view.log, kCleanEnd);
  EXPECT_FALSE(pair.status.ErrorOccurred());
  EXPECT_EQ(pair.source->built, kCacheSlots + 1);
  EXPECT_EQ(pair.LeftInCache(), pair.source->queued - 1);
  EXPECT_GE(pair.LeftInCache(), kCacheSlots - 1);
}

// A reader that stops early for a failure of its own (here without saying so, or by an
// exception) must not leave a writer waiting for sectors that never come, nor start one for
// them: the pair ends as failed, and the reader's end comes after its writer's. What was
// queued before may well be written.
TEST(CacheProtocol, AReaderThatGivesUpEndsAsFailedWithoutAWaitingWriter) {
  struct Case {
    int giveUpAfter;
    GiveUp giveUp;
    std::vector<std::string> log;
  };
  const std::vector<std::string> thrown = {"Internal error: file gone"};
  std::vector<std::string> thrownAfterWriter = kCleanEnd;
  thrownAfterWriter.push_back("Internal error: file gone");
  const Case cases[] = {
      {10, GiveUp::kReturn, {}},
      {40, GiveUp::kReturn, kCleanEnd},
      {10, GiveUp::kThrow, thrown},
      {40, GiveUp::kThrow, thrownAfterWriter},
  };
  for (const Case& c : cases) {
    Pair pair;
    pair.Start(100, c.giveUpAfter, c.giveUp);
    pair.RunToEnd();
    EXPECT_EQ(pair.view.log, c.log) << c.giveUpAfter;
    EXPECT_TRUE(pair.status.ErrorOccurred()) << c.giveUpAfter;
    EXPECT_FALSE(pair.status.WriterFailed()) << c.giveUpAfter;
    EXPECT_LE(pair.recorder.Lbas().size(), size_t(c.giveUpAfter)) << c.giveUpAfter;
  }
}

}  // namespace
}  // namespace kl
