// burn --verify through the emulated recorder: a disc recorded well reads back equal by every
// method; a block the recorder records wrongly while its WRITE succeeds, or one that cannot be
// read back, fails the burn with its address.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "app/cli/cli.h"
#include "recording/recording_texts.h"
#include "recording/verify_texts.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using test::Outcome;
using test::RunCommand;

constexpr int32_t kDataSectors = 300;  // track 1, a 2048-byte ISO at LBA 0
constexpr int32_t kPause = 150;        // track 2's INDEX 00, held in its file
constexpr int32_t kSongSectors = 400;  // track 2 from its INDEX 01

class VerifyCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> iso(kDataSectors * 2048);
    for (size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    test::WriteFile(dir_ / "data.iso", iso);
    std::vector<uint8_t> song((kPause + kSongSectors) * 2352);
    for (size_t i = 0; i < song.size(); ++i) song[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    test::WriteFile(dir_ / "song.bin", song);
    const std::string cue =
        "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
        "FILE \"song.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
        "    INDEX 01 00:02:00\n";
    test::WriteFile(dir_ / "layout.cue", std::vector<uint8_t>(cue.begin(), cue.end()));
  }

  // A blank disc with `faults`, burned by `method` with --verify and `more` options.
  Outcome Burn(const std::string& method, const std::string& faults,
               std::vector<std::string> more = {}) {
    EXPECT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
    test::WriteFile(disc_ + "/faults.txt", std::vector<uint8_t>(faults.begin(), faults.end()));
    std::vector<std::string> args = {"--virtual-drive",   disc_,     "burn",
                                     dir_ / "layout.cue", "--drive", "00:00",
                                     "--method",          method,    "--verify"};
    args.insert(args.end(), more.begin(), more.end());
    return RunCommand(args);
  }

  test::TempDir dir_;
  std::string disc_ = dir_ / "disc";
};

// The lines from "Verifying" on.
std::vector<std::string> VerifyLines(const Outcome& outcome) {
  const std::vector<std::string> lines = test::Lines(outcome.out);
  const auto from = std::find(lines.begin(), lines.end(), std::string(kLogVerifying));
  return {from, lines.end()};
}

// Track-at-once sends no INDEX 00 from the file: the recorder makes its own pregap, which is
// not compared.
// A drive whose queue takes 32 KiB a transfer gets packets and reads that fit.
TEST_F(VerifyCli, ACleanBurnReadsBackEqualByEveryMethod) {
  for (const auto& [method, sectors, faults] :
       {std::tuple{"dao", kDataSectors + kPause + kSongSectors, ""},
        std::tuple{"sao", kDataSectors + kPause + kSongSectors, ""},
        std::tuple{"tao", kDataSectors + kSongSectors, ""},
        std::tuple{"dao", kDataSectors + kPause + kSongSectors, "max-transfer-kib 32\n"},
        std::tuple{"sao", kDataSectors + kPause + kSongSectors, "max-transfer-kib 32\n"},
        std::tuple{"tao", kDataSectors + kSongSectors, "max-transfer-kib 32\n"}}) {
    const Outcome burned = Burn(method, faults);
    ASSERT_EQ(burned.status, kExitOk) << method << "\n" << burned.out << burned.err;
    EXPECT_EQ(VerifyLines(burned),
              (std::vector<std::string>{std::string(kLogVerifying), VerifyEqualLine(sectors),
                                        std::string(kLogRecordingComplete)}))
        << method << "\n"
        << burned.out;
  }
}

// Every WRITE succeeds; only the read-back finds the wrong byte, in the data track's user data,
// in the audio, or in the pause the file held (sent by disc- and session-at-once).
TEST_F(VerifyCli, ABlockRecordedWronglyFailsTheBurnAtItsAddress) {
  struct Case {
    const char* method;
    int32_t lba;
  };
  for (const Case& c : {Case{"dao", 123}, Case{"sao", 700}, Case{"tao", 700}, Case{"tao", 5},
                        Case{"dao", 350}, Case{"sao", 299}}) {
    const std::string what = std::string(c.method) + " at " + std::to_string(c.lba);
    const Outcome burned = Burn(c.method, "corrupt " + std::to_string(c.lba) + "\n");
    EXPECT_EQ(burned.status, kExitFailed) << what << "\n" << burned.out << burned.err;
    EXPECT_EQ(VerifyLines(burned),
              (std::vector<std::string>{std::string(kLogVerifying), VerifyDifferenceLine(c.lba, 1),
                                        std::string(kLogRecordingAborted)}))
        << what << "\n"
        << burned.out;
  }
}

// A block a retry recovers is compared; one that stays unreadable fails the burn with its
// address and sense. A test burn records nothing and is not read.
TEST_F(VerifyCli, ReadErrorsAndTestBurns) {
  Outcome burned = Burn("sao", "flaky 40 3\n");
  EXPECT_EQ(burned.status, kExitOk) << burned.out << burned.err;
  EXPECT_EQ(VerifyLines(burned).at(1), VerifyEqualLine(kDataSectors + kPause + kSongSectors));

  burned = Burn("sao", "unreadable 500\n");
  EXPECT_EQ(burned.status, kExitFailed) << burned.out << burned.err;
  EXPECT_EQ(VerifyLines(burned),
            (std::vector<std::string>{
                std::string(kLogVerifying),
                VerifyReadErrorLine(500, "03/11/00 (all hex)", "UNRECOVERED READ ERROR"),
                std::string(kLogRecordingAborted)}))
      << burned.out;

  burned = Burn("dao", "", {"--test"});
  EXPECT_EQ(burned.status, kExitOk) << burned.out << burned.err;
  const std::vector<std::string> lines = test::Lines(burned.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], kLogVerifySkipped);
  EXPECT_EQ(lines[lines.size() - 2], kLogRecordingComplete);
  EXPECT_EQ(lines.back(), kLogTestNothingWritten);
}

}  // namespace
}  // namespace kl
