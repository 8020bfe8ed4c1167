#include "platform/second_core.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace kl {
namespace {

// Each round runs both halves, the second on another thread when the machine has one, and
// returns only after both ended.
TEST(SecondCore, RunsBothHalvesEveryRound) {
  SecondCore pair;
  EXPECT_EQ(pair.Available(), std::thread::hardware_concurrency() > 1);
  const auto caller = std::this_thread::get_id();
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> there{0};
    int here = 0;
    std::thread::id thereThread;
    pair.RunBoth(
        [&] {
          thereThread = std::this_thread::get_id();
          there = round;
        },
        [&] { here = round; });
    ASSERT_EQ(there.load(), round);
    ASSERT_EQ(here, round);
    EXPECT_EQ(thereThread != caller, pair.Available());
  }
}

// An exception from either half reaches the caller, after the other half has ended (its
// captures live in the caller's frame); the pair stays usable.
TEST(SecondCore, ExceptionsReachTheCallerAfterBothEnded) {
  SecondCore pair;
  std::atomic<bool> thereEnded{false};
  EXPECT_THROW(pair.RunBoth(
                   [&] {
                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                     thereEnded = true;
                   },
                   [] { throw std::runtime_error("here"); }),
               std::runtime_error);
  EXPECT_TRUE(thereEnded.load() || !pair.Available());

  bool hereEnded = false;
  try {
    pair.RunBoth([] { throw std::logic_error("there"); }, [&] { hereEnded = true; });
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "there");
  }
  EXPECT_TRUE(hereEnded);

  int after = 0;
  pair.RunBoth([&] { after += 1; }, [] {});
  EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace kl
