#include "recording/packet_list.h"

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
  packet->Data[0] = static_cast<uint8_t>(lba);
  return packet;
}

std::vector<int32_t> Lbas(TPacketList& list) {
  std::vector<int32_t> lbas;
  while (TPacket* head = list.First()) {
    lbas.push_back(head->Lba);
    list.DeleteFirst();
  }
  return lbas;
}

// Packets leave in the order they came; removing any of them (head, by index, all) frees it,
// which the sanitizer build checks together with the packets a destroyed list still held.
TEST(PacketList, KeepsQueueOrderAndFreesWhatItRemoves) {
  TPacketList list;
  EXPECT_EQ(list.First(), nullptr);
  list.DeleteFirst();  // on an empty list: nothing
  for (int32_t lba : {-150, -123, 0, 27, 54}) list.Add(MakePacket(lba));
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.First()->Lba, -150);
  EXPECT_EQ(list.First()->Lba, -150) << "First leaves the packet in the list";

  list.Delete(-1);
  list.Delete(5);
  EXPECT_EQ(list.Count(), 5) << "an index outside the list deletes nothing";
  list.Delete(2);
  EXPECT_EQ(Lbas(list), (std::vector<int32_t>{-150, -123, 27, 54}));
  EXPECT_EQ(list.Count(), 0);

  for (int32_t lba : {1, 2, 3}) list.Add(MakePacket(lba));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.First(), nullptr);

  auto held = std::make_unique<TPacketList>();
  for (int32_t lba : {7, 8}) held->Add(MakePacket(lba));
  held.reset();  // frees both packets
}

TEST(PacketList, WriteCacheBarIsCountOverThirtyOneSlotsRounded) {
  struct Case {
    int count;
    int percent;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 3}, Case{2, 6}, Case{15, 48}, Case{16, 52},
                        Case{30, 97}, Case{31, 100}}) {
    EXPECT_EQ(WriteCacheBarPercent(c.count), c.percent) << c.count;
  }
}

// A waiting side is woken by the change it waits for rather than by its time limit: the limit
// here is far longer than the test may take, so a missing wake-up shows as a hang.
TEST(PacketList, WaitsEndWhenTheOtherSideChangesTheList) {
  constexpr std::chrono::hours kNever{1};
  TPacketList list;
  std::thread producer([&] { list.Add(MakePacket(1)); });
  list.WaitForPacket(kNever);
  producer.join();
  EXPECT_EQ(list.Count(), 1);

  for (int lba = 2; lba <= kCacheSlots; ++lba) list.Add(MakePacket(lba));
  std::thread consumer([&] { list.DeleteFirst(); });
  list.WaitForRoom(kNever);
  consumer.join();
  EXPECT_EQ(list.Count(), kCacheSlots - 1);
}

}  // namespace
}  // namespace kl
