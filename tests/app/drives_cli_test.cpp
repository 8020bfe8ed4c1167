/*
 * Runs the command line's drive listing and drive details against emulated recorders and checks
 * exit status, output and error text. Each test names one or more folders under a temporary
 * directory of its own with --virtual-drive, so no state passes from one test to the next. Listing
 * tests first filter the output down to the emulated recorders, since the machine's own drives may
 * be printed too. The remaining tests give a bad address, no address, or a path that is no folder,
 * and expect a failing status.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/drives_command.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

using test::Outcome;
using test::RunCommand;

using test::Lines;

// The drive list lines of the emulated recorders (real drives of the machine may come first).
std::vector<std::string> VirtualLines(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& line : Lines(out)) {
    if (line.find("KESTRAL Virtual CD-R") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST(DrivesCli, ListsTheEmulatedRecordersWithTheirMethods) {
  test::TempDir dir;
  const Outcome outcome =
      RunCommand({"--virtual-drive", dir / "one", "--virtual-drive", dir / "two", "drives"});
  ASSERT_EQ(outcome.status, kExitOk) << outcome.err;
  const std::vector<std::string> lines = VirtualLines(outcome.out);
  ASSERT_EQ(lines.size(), 2u) << outcome.out;
  // Group 1 captures the last digit of the address, so a line such as "00:01  KESTRAL Virtual CD-R
  // ..." yields "1". regex_match has to consume the whole line, so extra text after the method
  // list fails too.
  const std::regex line(
      R"([0-9A-F]{2}:0([01])  KESTRAL Virtual CD-R \S+  \[recorder: SAO DAO TAO\])");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[0], match, line)) << lines[0];
  EXPECT_EQ(match[1], "0");
  ASSERT_TRUE(std::regex_match(lines[1], match, line)) << lines[1];
  EXPECT_EQ(match[1], "1");
  EXPECT_EQ(lines[0].substr(0, 2), lines[1].substr(0, 2));  // one adapter holds both
}

TEST(DrivesCli, DevinfoPrintsTheRowsOfTheNamedDrive) {
  test::TempDir dir;
  const Outcome list = RunCommand({"--virtual-drive", dir / "disc", "drives"});
  ASSERT_EQ(VirtualLines(list.out).size(), 1u) << list.out << list.err;
  // The address is the first five characters of the line, as in "00:00". Taking it from the list
  // keeps the test right when real drives shift the numbering.
  const std::string address = VirtualLines(list.out)[0].substr(0, 5);

  const Outcome info = RunCommand({"--virtual-drive", dir / "disc", "devinfo", address});
  ASSERT_EQ(info.status, kExitOk) << info.err;
  const std::vector<std::string> rows = Lines(info.out);
  // Counted exactly, so a row added to or dropped from the output fails here even if no check
  // below names it.
  EXPECT_EQ(rows.size(), 5u + 39u);
  EXPECT_EQ(rows[0], "Vendor ID: KESTRAL");
  EXPECT_EQ(rows[1], "Product ID: Virtual CD-R");
  EXPECT_EQ(rows[3], "CD Capabilities Page: Available");
  EXPECT_EQ(rows[4], "Recording Method(s): SAO DAO TAO ");
  EXPECT_THAT(rows, Contains("CD-R Write: Yes"));
  EXPECT_THAT(rows, Contains("Test Write: Yes"));
  EXPECT_THAT(rows, Contains(::testing::StartsWith("Maximum Write Speed: ")));
}

// The capabilities page as the drive has it now: a drive that serves no default values, or one
// powered on without a disc (which takes no write parameters), shows the same rows and methods
// as any other.
TEST(DrivesCli, ADriveWithoutDefaultValuesOrWithoutADiscIsTheSameRecorder) {
  test::TempDir dir;
  const Outcome common = RunCommand({"--virtual-drive", dir / "common", "devinfo", "00:00"});
  ASSERT_EQ(common.status, kExitOk) << common.err;
  for (const char* setting : {"mode-sense-defaults refuse", "tray-at-start open"}) {
    const std::string folder = dir / setting;
    std::filesystem::create_directories(folder);
    // The setting serves as both folder name and fault line. The temporary stream closes at the
    // end of this statement, so the file is complete before the command reads it.
    std::ofstream(folder + "/faults.txt") << setting << "\n";
    const Outcome info = RunCommand({"--virtual-drive", folder, "devinfo", "00:00"});
    ASSERT_EQ(info.status, kExitOk) << setting << info.err;
    EXPECT_EQ(info.out, common.out) << setting;
    const Outcome list = RunCommand({"--virtual-drive", folder, "drives"});
    EXPECT_THAT(VirtualLines(list.out), ElementsAre(HasSubstr("[recorder: SAO DAO TAO]")))
        << setting;
  }
}

TEST(DrivesCli, UnknownDriveFails) {
  test::TempDir dir;
  // An address with no drive behind it and a text that is no address get the same answer, which
  // repeats the argument as typed.
  for (const char* drive : {"7F:07", "nonsense"}) {
    const Outcome outcome = RunCommand({"--virtual-drive", dir / "disc", "devinfo", drive});
    EXPECT_EQ(outcome.status, kExitFailed) << drive;
    EXPECT_THAT(outcome.err, HasSubstr(std::string("No CD drive at ") + drive));
    EXPECT_EQ(outcome.out, "");
  }
  // Leaving the address out is a usage error, with a status different from that of a drive not
  // found.
  EXPECT_EQ(RunCommand({"devinfo"}).status, kExitUsage);
}

TEST(DrivesCli, AVirtualDriveFolderThatCannotBeUsedFails) {
  test::TempDir dir;
  // A regular file stands where the folder should be.
  test::WriteFile(dir / "file", {1, 2, 3});
  const Outcome outcome = RunCommand({"--virtual-drive", dir / "file", "drives"});
  EXPECT_EQ(outcome.status, kExitFailed);
  EXPECT_NE(outcome.err, "");
}

}  // namespace
}  // namespace kl
