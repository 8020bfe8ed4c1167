#include "platform/interrupt_signal.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace kl {
namespace {

bool SigintBlockedHere() {
  sigset_t mask;
  sigemptyset(&mask);
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return sigismember(&mask, SIGINT) == 1;
}

// Waits (at most a few seconds, should the machine be slow) until `done` holds.
template <typename Done>
bool WaitFor(Done done) {
  for (int i = 0; i < 500 && !done(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// A thread that sends SCSI commands never takes Ctrl-C: SIGINT is blocked in the thread that
// routes it and in every thread started after, and one thread of its own handles it.
TEST(InterruptSignal, CtrlCReachesOnlyItsOwnThread) {
  std::atomic<int> calls{0};
  std::atomic<bool> onAnotherThread{false};
  const pthread_t mainThread = pthread_self();
  RouteInterruptsToOwnThread([&] {
    onAnotherThread = pthread_equal(pthread_self(), mainThread) == 0;
    ++calls;
    return true;
  });
  EXPECT_TRUE(SigintBlockedHere());
  bool blockedInWorker = false;
  std::thread worker([&] { blockedInWorker = SigintBlockedHere(); });
  worker.join();
  EXPECT_TRUE(blockedInWorker);

  // A terminal's Ctrl-C goes to the process, not to a thread.
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  ASSERT_TRUE(WaitFor([&] { return calls.load() == 1; }));
  EXPECT_TRUE(onAnotherThread);
  ASSERT_EQ(kill(getpid(), SIGINT), 0);
  EXPECT_TRUE(WaitFor([&] { return calls.load() == 2; }));

  RouteInterruptsToOwnThread([] { return true; });  // leave nothing pointing at this test
}

TEST(InterruptSignalDeathTest, AHandlerThatDeclinesEndsTheProgramAsCtrlCDoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        RouteInterruptsToOwnThread([] { return false; });
        kill(getpid(), SIGINT);
        for (;;) pause();
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace kl
