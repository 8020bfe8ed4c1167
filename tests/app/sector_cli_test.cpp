/*
 * Runs the sector command in-process and checks its exit status, its text output and its error
 * text. Sectors come from two sources: a BIN described by a cue sheet, picked with --track and
 * --sector, and a disc in the emulated drive, picked with --drive and --lba. The image tests share
 * one helper that writes a small Mode 1 track whose headers carry real addresses, so the dumped
 * bytes can be predicted. Each test works in its own temporary folder, and the drive test must
 * insert a disc before it can look up the drive's address.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using test::Lines;
using test::Outcome;
using test::RunCommand;

// A cue sheet of one raw Mode 1 track of three sectors, each with its own LBA in the header.
std::string WriteMode1Track(const test::TempDir& dir) {
  std::vector<uint8_t> image(3 * kRawSectorSize);
  const std::vector<uint8_t> user(kMode1UserSize, 0x5A);
  for (int32_t lba = 0; lba < 3; ++lba) {
    // The LBA goes into the header as a time, so the sectors differ there although their user data
    // is the same; a dump of the wrong sector would show.
    EncodeMode1Sector(user.data(), lba, image.data() + lba * kRawSectorSize);
  }
  test::WriteFile(dir / "track.bin", image);
  const std::string sheet =
      "FILE \"track.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n";
  test::WriteFile(dir / "track.cue", std::vector<uint8_t>(sheet.begin(), sheet.end()));
  return dir / "track.cue";
}

TEST(SectorCli, ShowsAnImageSector) {
  test::TempDir dir;
  const std::string cue = WriteMode1Track(dir);
  const Outcome outcome = RunCommand({"sector", cue, "--track", "1", "--sector", "2"});
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  const std::vector<std::string> lines = Lines(outcome.out);
  // Stops here on short output, since the checks below index the lines directly.
  ASSERT_GT(lines.size(), 12u);
  EXPECT_EQ(lines[0], "Image File: " + (dir / "track.bin"));
  // Sectors count from 0, so sector 2 starts at 2 * 2352 = 4704.
  EXPECT_EQ(lines[1], "File Position: 4704");
  EXPECT_EQ(lines[2], "Sector Size: 2352");
  EXPECT_EQ(lines[3], "Mode: M1");
  EXPECT_EQ(lines[4], "Scramble/Unscramble: off");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "Sync");
  // The header follows the 12 sync bytes. LBA 2 plus the 150-frame lead is frame 152, which is
  // 00:02:02 at 75 frames a second; the last byte is the mode, 1.
  EXPECT_EQ(lines[10], "(0012)  00 02 02 01 ");

  // Shown as another mode and size, the same bytes fall into other fields.
  const Outcome asMode2 =
      RunCommand({"sector", cue, "--track", "1", "--sector", "0", "--mode", "M2F1"});
  ASSERT_EQ(asMode2.status, kExitOk) << asMode2.err;
  EXPECT_EQ(Lines(asMode2.out)[3], "Mode: M2F1");
  // Mode 2 Form 1 has its 8-byte subheader at offset 16, where Mode 1 user data begins, so the 5A
  // fill appears there.
  EXPECT_NE(asMode2.out.find("SubHeader\n(0016)  5A 5A 5A 5A 5A 5A 5A 5A \n"), std::string::npos);
  // Without autodetection the track's own mode is shown.
  const Outcome noAuto = RunCommand({"sector", cue, "--track", "1", "--sector", "0", "--no-auto"});
  ASSERT_EQ(noAuto.status, kExitOk) << noAuto.err;
  EXPECT_EQ(Lines(noAuto.out)[3], "Mode: M1");
}

TEST(SectorCli, ShowsADiscSectorWithItsQ) {
  test::TempDir dir;
  // Twenty sectors put LBA 16 inside the track and LBA 900 far past its end.
  test::WriteFile(dir / "data.iso", std::vector<uint8_t>(20 * kMode1UserSize, 0x33));
  ASSERT_EQ(RunCommand({"vdisc", "insert", dir / "disc", dir / "data.iso"}).status, kExitOk);
  const Outcome list = RunCommand({"--virtual-drive", dir / "disc", "drives"});
  std::string address;
  for (const std::string& line : Lines(list.out)) {
    // The first five characters of the drive's line are its address, in the form 00:00 that
    // --drive takes.
    if (line.find("KESTRAL Virtual CD-R") != std::string::npos) address = line.substr(0, 5);
  }
  ASSERT_FALSE(address.empty()) << list.out;

  const Outcome outcome = RunCommand(
      {"--virtual-drive", dir / "disc", "sector", "--drive", address, "--lba", "16", "--subq"});
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  const std::vector<std::string> lines = Lines(outcome.out);
  ASSERT_GT(lines.size(), 8u);
  EXPECT_EQ(lines[0], "LBA: 16");
  // With --subq the sector grows by 96 subchannel bytes: 2352 + 96 = 2448.
  EXPECT_EQ(lines[1], "Sector Size: 2448");
  EXPECT_EQ(lines[2], "Mode: M1");
  EXPECT_EQ(lines[5], "Sub Q Channel");
  // 41 marks a data track with position data, then come track 1 and index 1. The time within the
  // track is frame 16; the disc time adds 150 frames, giving 166, or 00:02:16, which the header
  // checked below must match.
  EXPECT_EQ(lines[6].substr(0, 34), "41 01 01 [00 00 16] 00 [00 02 16] ");
  EXPECT_NE(outcome.out.find("Header\n(0012)  00 02 16 01 \n"), std::string::npos);

  const Outcome past =
      RunCommand({"--virtual-drive", dir / "disc", "sector", "--drive", address, "--lba", "900"});
  EXPECT_EQ(past.status, kExitFailed);
  // A failed read prints no partial dump; the reason goes to stderr only.
  EXPECT_EQ(past.out, "");
  EXPECT_NE(past.err.find("Error - Unable to read LBA 900: "), std::string::npos) << past.err;
}

TEST(SectorCli, UsageErrorsAndFailures) {
  test::TempDir dir;
  const std::string cue = WriteMode1Track(dir);
  struct Case {
    std::vector<std::string> args;
    std::string message;  // part of the one line on stderr
  };
  // Each row breaks one rule of the arguments, and its message fragment shows that the intended
  // check refused it rather than another.
  const std::vector<Case> usage = {
      {{"sector"}, "give INPUT or --drive"},
      {{"sector", cue, "--track", "1"}, "INPUT needs --track and --sector"},
      {{"sector", cue, "--track", "1", "--sector", "-1"}, "--sector: \"-1\" is not a sector"},
      {{"sector", cue, "--track", "1", "--sector", "x1"}, "--sector: \"x1\" is not a sector"},
      {{"sector", cue, "--track", "0", "--sector", "0"}, "--track: \"0\" is not a layout"},
      {{"sector", cue, "--track", "2", "--sector", "0"}, "the layout has 1 track(s)"},
      {{"sector", cue, "--track", "1", "--sector", "0", "--size", "2000"}, "--size"},
      {{"sector", cue, "--track", "1", "--sector", "0", "--mode", "Mode1"}, "--mode"},
      {{"sector", cue, "--track", "1", "--sector", "0", "--subq"}, "--subq needs"},
      {{"sector", cue, "--track", "1", "--sector", "0", "--lba", "3"}, "--lba belongs"},
      {{"sector", "--drive", "00:00"}, "--drive needs --lba"},
      {{"sector", "--drive", "00:00", "--lba", "-5"}, "--lba: \"-5\" is not an LBA"},
      {{"sector", cue, "--drive", "00:00", "--lba", "5"}, "--drive reads a disc sector"},
  };
  for (const Case& c : usage) {
    const Outcome outcome = RunCommand(c.args);
    EXPECT_EQ(outcome.status, kExitUsage) << c.message;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  // An input the layout does not take fails as the import does.
  const Outcome missing = RunCommand({"sector", dir / "gone.bin", "--track", "1", "--sector", "0"});
  // The arguments are well formed here, so the status is the general failure, not the usage error.
  EXPECT_EQ(missing.status, kExitFailed);
  EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace kl
