#include "scsi/scsi_exec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>

#include "scsi/fake_transport.h"
#include "scsi/scsi_texts.h"
#include "support/fake_clock.h"

namespace kl {
namespace {

using test::Fail;

// Which answers a drive gives are worth waiting for, or asking again at once, and which end
// the command there and then.
TEST(ExecWaitReady, SenseDecidesBetweenWaitingResubmittingAndFailing) {
  struct Case {
    const char* name;
    uint8_t opcode;
    std::vector<TSenseInfo> answers;  // then success
    bool failed;
    size_t submissions;
    uint64_t waitedMs;
  };
  const TSenseInfo becomingReady{2, 0x04, 0x01};
  const TSenseInfo longWrite{2, 0x04, 0x08};
  const TSenseInfo initializingRequired{2, 0x04, 0x02};
  const TSenseInfo manualIntervention{2, 0x04, 0x03};
  const TSenseInfo insufficientTime{6, 0x2E, 0x00};
  const TSenseInfo mediumChanged{6, 0x28, 0x00};
  const TSenseInfo reset{6, 0x29, 0x00};
  const TSenseInfo noDisc{2, 0x3A, 0x00};
  const Case cases[] = {
      {"becoming ready", 0x00, {becomingReady, becomingReady}, false, 3, 200},
      {"long write in progress", 0x2A, {longWrite}, false, 2, 100},
      {"insufficient time", 0x43, {insufficientTime}, false, 2, 100},
      // These two never clear by waiting: no five minutes per attempt.
      {"initializing command required", 0x00, {initializingRequired}, true, 1, 0},
      {"manual intervention required", 0xBE, {manualIntervention}, true, 1, 0},
      {"no disc", 0x00, {noDisc}, true, 1, 0},
      // A unit attention is taken once, at once, for every command but WRITE.
      {"medium changed, then good", 0x43, {mediumChanged}, false, 2, 0},
      {"reset, then good", 0x00, {reset}, false, 2, 0},
      {"reset, then becoming ready", 0x00, {reset, becomingReady}, false, 3, 100},
      {"reset twice", 0x51, {reset, reset}, true, 2, 0},
      {"reset on WRITE(10)", 0x2A, {reset}, true, 1, 0},
      {"medium changed on WRITE(12)", 0xAA, {mediumChanged}, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeTransport transport;
    FakeClock clock;
    const ScsiContext scsi{transport, clock};
    std::deque<TSenseInfo> answers(c.answers.begin(), c.answers.end());
    transport.answer = [&answers](ScsiRequest& r) {
      if (answers.empty()) return;
      Fail(r, answers.front().SenseKey, answers.front().ASC, answers.front().ASCQ);
      answers.pop_front();
    };
    ScsiRequest request;
    request.cdb[0] = c.opcode;
    const ScsiResult result = ExecSCSICommandWaitReady(scsi, request);
    EXPECT_EQ(result.failed(), c.failed);
    EXPECT_EQ(transport.requests.size(), c.submissions);
    EXPECT_EQ(clock.NowMs(), c.waitedMs);
    if (c.failed) {
      EXPECT_EQ(result.outcome, ScsiOutcome::kFailed);
      EXPECT_EQ(result.sense, c.answers[c.submissions - 1]);
    }
    EXPECT_TRUE(result.notices.empty());
  }
}

TEST(ExecWaitReady, AFailureWithoutSenseCarriesItsErrno) {
  test::FakeTransport transport;
  FakeClock clock;
  const ScsiContext scsi{transport, clock};
  transport.answer = [](ScsiRequest& r) {
    r.status = kSrbStatusError;
    r.systemError = EBUSY;
  };
  ScsiRequest request;
  const ScsiResult refused = ExecSCSICommandWaitReady(scsi, request);
  EXPECT_EQ(refused.outcome, ScsiOutcome::kFailed);
  EXPECT_EQ(refused.sense, (TSenseInfo{0, 0, 0, EBUSY}));
  // Nothing of it stays for the next submission.
  transport.answer = nullptr;
  const ScsiResult good = ExecSCSICommand(scsi, request);
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(good.sense, TSenseInfo{});
  EXPECT_EQ(request.systemError, 0);
}

// How long an operation waits for a busy drive is its own bound, spent once across its
// attempts: a drive that never gets ready costs one time-out, not one per attempt.
TEST(ExecWaitReady, ABusyDriveIsWaitedForOnceAnOperationWhateverItsAttempts) {
  struct Case {
    const char* name;
    uint8_t opcode;
    int attempts;
    uint64_t busyMs;  // how long each attempt finds the drive busy before it fails otherwise
    uint64_t waitedMs;
    size_t submissions;
    bool timedOut;
  };
  const Case cases[] = {
      {"TEST UNIT READY, busy forever", 0x00, 3, UINT64_MAX, 30000, 301, true},
      {"READ DISC INFORMATION, busy forever", 0x51, 3, UINT64_MAX, 30000, 301, true},
      {"SYNCHRONIZE CACHE, busy forever", 0x35, 9, UINT64_MAX, 3600000, 36001, true},
      {"CLOSE TRACK/SESSION, busy forever", 0x5B, 3, UINT64_MAX, 3600000, 36001, true},
      // 20 s busy, then a medium error: the second attempt has only 10 s of waiting left.
      {"busy 20 s an attempt", 0x00, 3, 20000, 30000 + 250, 201 + 101, true},
      {"busy 1 s an attempt", 0x00, 3, 1000, 3000 + 3 * 250, 3 * 11, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeTransport transport;
    FakeClock clock;
    const ScsiContext scsi{transport, clock};
    uint64_t attemptStart = 0;
    transport.answer = [&](ScsiRequest& r) {
      if (clock.NowMs() - attemptStart < c.busyMs) {
        Fail(r, 2, 0x04, 0x08);
      } else {
        Fail(r, 3, 0x11, 0x00);
        attemptStart = clock.NowMs() + kAttemptPauseMs;
      }
    };
    ScsiRequest request;
    request.cdb[0] = c.opcode;
    const ScsiResult result = SubmitWithAttempts(scsi, request, c.attempts);
    EXPECT_TRUE(result.failed());
    EXPECT_EQ(clock.NowMs(), c.waitedMs);
    EXPECT_EQ(transport.requests.size(), c.submissions);
    EXPECT_EQ(result.timedOut(), c.timedOut);
    EXPECT_EQ(result.notices.size(), c.timedOut ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kl
