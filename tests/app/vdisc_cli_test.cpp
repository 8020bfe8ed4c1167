/*
 * Drives the vdisc commands through RunCommand and checks exit status, printed text and the files
 * left on disk. One test takes a single disc folder through blank, insert and export, each step
 * working on what the one before left there; the other tells misuse from commands that fail while
 * running.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "vdrive/disc_folder.h"

namespace kl {
namespace {

using test::Outcome;
using test::RunCommand;

TEST(VdiscCli, BlankInsertAndExport) {
  test::TempDir dir;
  const std::string disc = dir / "disc";
  Outcome outcome = RunCommand({"vdisc", "blank", disc, "--minutes", "74"});
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  EXPECT_EQ(outcome.out, "A blank 74-minute CD-R is in " + disc + "\n");
  EXPECT_NE(test::ReadFile(disc + "/disc.txt").size(), 0u);

  // 16 × 2048 = 32768 bytes make the 16 sectors reported below; the uniform fill carries no file
  // system, so the image must be accepted without one.
  std::vector<uint8_t> iso(16 * 2048, 0x5A);
  test::WriteFile(dir / "small.iso", iso);
  outcome = RunCommand({"vdisc", "insert", disc, dir / "small.iso"});
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  EXPECT_EQ(outcome.out, "Pressed a disc of 1 track(s), 16 sectors, into " + disc + "\n");

  outcome = RunCommand({"vdisc", "export", disc, dir / "copy.cue"});
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  // Export writes raw sectors: each 2048-byte block grows to 2352 bytes, with 96 more per sector
  // in the .sub file.
  EXPECT_EQ(test::ReadFile(dir / "copy.bin").size(), 16u * 2352);
  EXPECT_EQ(test::ReadFile(dir / "copy.sub").size(), 16u * 96);
  EXPECT_FALSE(std::filesystem::exists(dir / "copy.bin.part"));
  const std::vector<uint8_t> cue = test::ReadFile(dir / "copy.cue");
  EXPECT_EQ(std::string(cue.begin(), cue.end()),
            "FILE \"copy.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n");
}

TEST(VdiscCli, FailuresAndMisuse) {
  test::TempDir dir;
  // A length of 60 is refused as misuse, unlike the 74 accepted above.
  EXPECT_EQ(RunCommand({"vdisc", "blank", dir / "d", "--minutes", "60"}).status, kExitUsage);
  EXPECT_EQ(RunCommand({"vdisc", "insert", dir / "d"}).status, kExitUsage);
  // 1000 bytes is no multiple of 2048; the arguments are well formed, hence kExitFailed.
  test::WriteFile(dir / "odd.iso", std::vector<uint8_t>(1000));
  const Outcome odd = RunCommand({"vdisc", "insert", dir / "d", dir / "odd.iso"});
  EXPECT_EQ(odd.status, kExitFailed);
  EXPECT_NE(odd.err.find("2048-byte sectors"), std::string::npos) << odd.err;
  // A folder of other files is not taken for a disc.
  test::WriteFile(dir / "notes", {1});
  const Outcome foreign = RunCommand({"vdisc", "blank", dir.Path().string()});
  EXPECT_EQ(foreign.status, kExitFailed);
  EXPECT_EQ(foreign.err, vdrive::NotADiscFolderText(dir.Path()) + "\n");
}

}  // namespace
}  // namespace kl
