// burn through an emulated recorder that fails where a second attempt or a good answer would hide
// it: the recording never ends as complete, and the log says what the drive did.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "recording/recording_texts.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using test::Outcome;
using test::RunCommand;

// Two Mode 1 tracks of a file each: track-at-once sends no new write parameters for the second
// track because its mode changed.
class FailedBurnCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string cue;
    for (const char* name : {"one", "two"}) {
      test::WriteFile(dir_ / (std::string(name) + ".iso"), std::vector<uint8_t>(300 * 2048, 'k'));
      cue += std::string("FILE \"") + name + ".iso\" BINARY\n  TRACK 0" +
             (cue.empty() ? "1" : "2") + " MODE1/2048\n    INDEX 01 00:00:00\n";
    }
    test::WriteText(dir_ / "two.cue", cue);
  }

  Outcome Burn(const std::string& faults, const std::string& method,
               const std::vector<std::string>& options) {
    EXPECT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
    test::WriteText(disc_ + "/faults.txt", faults + "\n");
    std::vector<std::string> args = {"--virtual-drive", disc_,   "burn",     dir_ / "two.cue",
                                     "--drive",         "00:00", "--method", method};
    args.insert(args.end(), options.begin(), options.end());
    return RunCommand(args);
  }

  bool Blank() {
    return RunCommand({"vdisc", "export", disc_, dir_ / "copy.cue"}).status != kExitOk;
  }

  test::TempDir dir_;
  std::string disc_ = dir_ / "disc";
};

bool Logged(const std::vector<std::string>& lines, std::string_view line) {
  return std::any_of(lines.begin(), lines.end(),
                     [line](const std::string& logged) { return logged.ends_with(line); });
}

TEST_F(FailedBurnCli, AFailureTheDriveShowsOnceEndsTheRecording) {
  const std::string syncFailed(kLogSynchronizeCacheError);
  const std::string reset(kLogDriveReset);
  const std::string blankDisc =
      "The drive reports the disc blank, its last session empty; a finished recording leaves it "
      "complete";
  struct Case {
    const char* faults;
    const char* method;
    std::vector<std::string> options;
    std::string told;
  };
  const Case cases[] = {
      // The first flush fails; a second would find nothing left to write and succeed.
      {"fail sync-cache-once", "dao", {}, syncFailed},
      {"fail sync-cache-once", "dao", {"--no-cache"}, syncFailed},
      {"fail sync-cache-once", "sao", {}, syncFailed},
      {"fail sync-cache-once", "tao", {"--no-cache"}, syncFailed},
      // The drive answers good and records nothing: only asking it afterwards shows it.
      {"quiet-failure sync-cache", "dao", {}, blankDisc},
      {"quiet-failure sync-cache", "sao", {"--no-cache"}, blankDisc},
      {"quiet-failure sync-cache",
       "tao",
       {},
       "The drive reports the track written from LBA 0 "
       "blank; a finished track is recorded"},
      {"quiet-failure close",
       "tao",
       {},
       "The drive reports the disc appendable, its last session incomplete; a finished recording "
       "leaves it complete"},
      // A reset loses what the drive held unwritten, whichever command learns of it.
      {"reset-on write", "dao", {}, reset},
      {"reset-on write", "tao", {"--no-cache"}, reset},
      {"reset-on sync-cache", "dao", {}, reset},
      {"reset-on sync-cache", "sao", {}, reset},
      {"reset-on sync-cache", "tao", {"--no-cache"}, reset},
      {"reset-on close", "tao", {}, reset},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.faults) + ", " + c.method +
                             (c.options.empty() ? "" : " " + c.options.front());
    const Outcome burned = Burn(c.faults, c.method, c.options);
    EXPECT_EQ(burned.status, kExitFailed) << what << "\n" << burned.out;
    const std::vector<std::string> lines = test::Lines(burned.out);
    ASSERT_FALSE(lines.empty()) << what;
    EXPECT_EQ(lines.back(), kLogRecordingAborted) << what << "\n" << burned.out;
    EXPECT_TRUE(Logged(lines, c.told)) << what << ": no line \"" << c.told << "\"\n" << burned.out;
  }
}

// A reset between two track-at-once tracks puts the recorder's write parameters back at their
// power-on values: the second track of a test burn must still be simulated, and of a real burn
// recorded as the first.
TEST_F(FailedBurnCli, AResetBetweenTracksChangesNothingOfTheBurn) {
  for (const bool testBurn : {true, false}) {
    const Outcome burned =
        Burn("reset-after-track 1", "tao",
             testBurn ? std::vector<std::string>{"--test"} : std::vector<std::string>{});
    ASSERT_EQ(burned.status, kExitOk) << burned.out << burned.err;
    std::vector<std::string> lines = test::Lines(burned.out);
    // A test burn says after its closing line that nothing was written.
    if (testBurn && !lines.empty() && lines.back() == kLogTestNothingWritten) lines.pop_back();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), kLogRecordingComplete);
    EXPECT_EQ(Blank(), testBurn) << (testBurn ? "a test burn recorded a track"
                                              : "nothing recorded");
  }
}

}  // namespace
}  // namespace kl
