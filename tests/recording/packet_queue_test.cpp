#include "recording/packet_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace kl {
namespace {

std::unique_ptr<TPacket> MakePacket(int32_t lba) {
  auto packet = std::make_unique<TPacket>();
  packet->Lba = lba;
  packet->SectorCount = 1;
  packet->ByteCount = 2352;
  return packet;
}

void Fill(PacketQueue& queue, int count) {
  for (int lba = 0; lba < count; ++lba) ASSERT_EQ(queue.Push(MakePacket(lba)), QueueClose::kOpen);
}

// What the writer takes until the queue says there is no more.
std::vector<int32_t> Drain(PacketQueue& queue) {
  std::vector<int32_t> lbas;
  while (TPacket* head = queue.Front()) {
    lbas.push_back(head->Lba);
    queue.Pop();
  }
  return lbas;
}

// Spins (no sleep) until the other thread has started to wait: the queue counts the wait
// before it sleeps.
void AwaitWaits(const PacketQueue& queue, QueueWaits expected) {
  while (queue.Waits().full != expected.full || queue.Waits().empty != expected.empty) {
    std::this_thread::yield();
  }
}

// A complete close lets the writer take what is left, in order; a stop or a failure of the
// reader ends the writer at once, the rest freed with the queue (the sanitizer build checks it).
TEST(PacketQueue, TheReadersCloseDecidesWhetherTheRestIsWritten) {
  struct Case {
    QueueClose close;
    std::vector<int32_t> written;
  };
  for (const Case& c : {Case{QueueClose::kComplete, {0, 1, 2}}, Case{QueueClose::kStopped, {}},
                        Case{QueueClose::kFailed, {}}}) {
    auto queue = std::make_unique<PacketQueue>();
    Fill(*queue, 3);
    queue->CloseReading(c.close);
    queue->CloseReading(QueueClose::kComplete);  // a second close changes nothing
    EXPECT_EQ(queue->ReaderClose(), c.close);
    EXPECT_EQ(Drain(*queue), c.written);
    EXPECT_EQ(queue->Waits().full + queue->Waits().empty, 0) << "nobody had to wait";
    queue.reset();
  }
}

// A reader waiting on a full queue is woken by the writer's close, learns why, and its packet
// is freed; later packets are refused at once. Counted as one wait on a full queue.
TEST(PacketQueue, TheWritersCloseWakesAReaderWaitingForRoom) {
  PacketQueue queue;
  Fill(queue, kCacheSlots);
  QueueClose pushed = QueueClose::kOpen;
  std::thread reader([&] { pushed = queue.Push(MakePacket(99)); });
  AwaitWaits(queue, {1, 0});
  queue.CloseWriting(QueueClose::kFailed);
  reader.join();
  EXPECT_EQ(pushed, QueueClose::kFailed);
  EXPECT_EQ(queue.Count(), kCacheSlots);
  EXPECT_EQ(queue.Push(MakePacket(100)), QueueClose::kFailed);
  EXPECT_EQ(queue.WaitForRoom(), QueueClose::kFailed);
  EXPECT_EQ(queue.Front(), nullptr) << "a writer that closed takes nothing more";
  EXPECT_EQ(queue.Waits().full, 1);
  EXPECT_EQ(queue.Waits().empty, 0);
}

// A writer waiting on an empty queue is woken by the next packet and, once the queue is empty
// again, by the reader's close. Each sleep is one wait on an empty queue; a reader's wait for
// room ends when the writer takes a packet.
TEST(PacketQueue, WaitsEndWhenTheOtherSideChangesOrClosesTheQueue) {
  PacketQueue queue;
  std::vector<int32_t> written;
  std::thread writer([&] { written = Drain(queue); });
  AwaitWaits(queue, {0, 1});
  Fill(queue, 1);
  AwaitWaits(queue, {0, 2});
  queue.CloseReading(QueueClose::kComplete);
  writer.join();
  EXPECT_EQ(written, std::vector<int32_t>{0});

  PacketQueue full;
  Fill(full, kCacheSlots);
  std::thread reader([&] { EXPECT_EQ(full.Push(MakePacket(99)), QueueClose::kOpen); });
  AwaitWaits(full, {1, 0});
  full.Pop();
  reader.join();
  EXPECT_EQ(full.Count(), kCacheSlots);
}

TEST(PacketQueue, WriteCacheBarIsCountOverThirtyOneSlotsRounded) {
  struct Case {
    int count;
    int percent;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 3}, Case{2, 6}, Case{15, 48}, Case{16, 52},
                        Case{30, 97}, Case{31, 100}}) {
    EXPECT_EQ(WriteCacheBarPercent(c.count), c.percent) << c.count;
  }
}

}  // namespace
}  // namespace kl
