// SYNCHRONIZE CACHE and CLOSE TRACK/SESSION: sent once with IMMED, then the drive is asked until
// it has finished; no failure is answered by a second attempt that would find nothing left to do.
#include "scsi/long_operation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scsi/fake_transport.h"
#include "scsi/mmc_commands.h"
#include "support/fake_clock.h"

namespace kl {
namespace {

using test::Fail;
using test::FakeTransport;
using ::testing::ElementsAre;

using Operation = std::function<ScsiResult(const ScsiContext&)>;

struct Operations {
  const char* name;
  Operation run;
  std::vector<uint8_t> cdb;
};

const Operations kOperations[] = {
    {"SynchronizeCache",
     [](const ScsiContext& s) { return SynchronizeCache(s, 1, 2); },
     {0x35, 0x02, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"CloseTrackSession",
     [](const ScsiContext& s) { return CloseTrackSession(s, 1, 2); },
     {0x5B, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0}},
};

// The drive's answers to the requests in order, the last one for all that follow; nothing is
// good.
using Script = std::vector<std::optional<TSenseInfo>>;

constexpr TSenseInfo kLongWrite{2, 0x04, 0x08};
constexpr TSenseInfo kInProgress{2, 0x04, 0x07};
constexpr TSenseInfo kWriteError{3, 0x0C, 0x00};
constexpr TSenseInfo kReset{6, 0x29, 0x00};

struct Case {
  const char* name;
  Script answers;
  ScsiOutcome outcome;
  TSenseInfo sense;
  size_t requests;  // the command and its polls
  uint64_t waitedMs;
};

const Case kCases[] = {
    {"done at once", {std::nullopt}, ScsiOutcome::kGood, {}, 2, 0},
    {"busy while it writes",
     {std::nullopt, kLongWrite, kInProgress, kLongWrite, std::nullopt},
     ScsiOutcome::kGood,
     {},
     5,
     300},
    {"still busy with what came before",
     {kLongWrite, kLongWrite, std::nullopt},
     ScsiOutcome::kGood,
     {},
     4,
     200},
    // A second attempt would find nothing left to write and succeed.
    {"refused", {kWriteError, std::nullopt}, ScsiOutcome::kFailed, kWriteError, 1, 0},
    {"reset", {kReset, std::nullopt}, ScsiOutcome::kFailed, kReset, 1, 0},
    {"failed while it wrote",
     {std::nullopt, kLongWrite, kWriteError, std::nullopt},
     ScsiOutcome::kFailed,
     kWriteError,
     3,
     100},
    {"reset while it wrote",
     {std::nullopt, kInProgress, kReset, std::nullopt},
     ScsiOutcome::kFailed,
     kReset,
     3,
     100},
    {"busy for ever",
     {std::nullopt, kLongWrite},
     ScsiOutcome::kTimedOut,
     kLongWrite,
     2 + kLongOperationLimitMs / kLongOperationPollMs,
     kLongOperationLimitMs},
};

TEST(LongOperation, OneCommandThenTheDriveIsAskedUntilItHasFinished) {
  for (const Operations& operation : kOperations) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(operation.name) + ", " + c.name);
      FakeTransport transport;
      FakeClock clock;
      const ScsiContext scsi{transport, clock};
      transport.answer = [&](ScsiRequest& r) {
        const size_t n = std::min(transport.requests.size(), c.answers.size()) - 1;
        if (const std::optional<TSenseInfo>& sense = c.answers[n]) {
          Fail(r, sense->SenseKey, sense->ASC, sense->ASCQ);
        }
      };
      const ScsiResult result = operation.run(scsi);
      EXPECT_EQ(result.outcome, c.outcome);
      EXPECT_EQ(result.sense, c.sense);
      EXPECT_EQ(transport.requests.size(), c.requests);
      EXPECT_EQ(clock.NowMs(), c.waitedMs);
      if (c.outcome == ScsiOutcome::kTimedOut) {
        EXPECT_THAT(result.notices, ElementsAre(ScsiNotice::kTimedOut));
      } else {
        EXPECT_TRUE(result.notices.empty());
      }
      // The command goes out as often as the drive was busy with what came before; every
      // request after it asks whether the drive is ready.
      std::vector<uint8_t> cdb = operation.cdb;
      cdb.resize(16, 0);
      size_t commands = 0;
      while (commands < transport.requests.size() &&
             transport.requests[commands].cdb[0] == cdb[0]) {
        EXPECT_EQ(transport.requests[commands].cdb, cdb);
        EXPECT_EQ(transport.requests[commands].cdbLength, 10);
        EXPECT_EQ(transport.requests[commands].target, 2);
        ++commands;
      }
      for (size_t i = commands; i < transport.requests.size(); ++i) {
        EXPECT_EQ(transport.requests[i].cdb, std::vector<uint8_t>(16, 0));
        EXPECT_EQ(transport.requests[i].cdbLength, 6);
        EXPECT_EQ(transport.requests[i].haId, 1);
      }
    }
  }
}

}  // namespace
}  // namespace kl
