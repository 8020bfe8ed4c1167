// The built-in emulated recorder: added where the scan finds no drive, left out by
// --no-virtual-drive, the stored setting or --virtual-drive folders, named as what it is, and
// said once on stderr by the command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/program_drives.h"
#include "platform/settings.h"
#include "platform/user_dirs.h"
#include "scsi/drive_claim.h"
#include "scsi/scsi_texts.h"
#include "support/cli_run.h"
#include "support/fake_clock.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "vdrive/built_in_drive.h"

namespace kl {
namespace {

using test::Lines;
using test::Outcome;
using test::RunCommand;
using ::testing::HasSubstr;

const SgPaths kNoRealDrives{"/nonexistent-kl/sys/class/scsi_generic", "/nonexistent-kl/dev",
                            "/nonexistent-kl/sys/class/block"};

const std::string kBuiltInLine = "00:00  " + std::string(kBuiltInDriveName);

TEST(BuiltInDrive, FolderFollowsTheDataHome) {
  const struct {
    std::optional<std::string> data;
    std::optional<std::string> home;
    std::filesystem::path dir;
  } cases[] = {
      {"/x/data", "/home/u", "/x/data/kestralune/virtual-drive"},
      {std::nullopt, "/home/u", "/home/u/.local/share/kestralune/virtual-drive"},
      {"relative", "/home/u", "/home/u/.local/share/kestralune/virtual-drive"},
      {std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const test::ScopedEnv data("XDG_DATA_HOME", c.data);
    const test::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(BuiltInDriveDir(), c.dir) << c.data.value_or("-") << " " << c.home.value_or("-");
  }
}

// Windows show the folder as the user's shell writes it.
TEST(BuiltInDrive, FolderShownBeneathHomeAsTilde) {
  const struct {
    std::optional<std::string> home;
    std::filesystem::path path;
    std::string shown;
  } cases[] = {
      {"/home/u", "/home/u/.local/share/kestralune/virtual-drive",
       "~/.local/share/kestralune/virtual-drive"},
      {"/home/u/", "/home/u/a", "~/a"},
      {"/home/u", "/home/u", "~"},
      {"/home/u", "/home/user2/a", "/home/user2/a"},
      {"/", "/srv/a", "/srv/a"},
      {std::nullopt, "/home/u/a", "/home/u/a"},
  };
  for (const auto& c : cases) {
    const test::ScopedEnv home("HOME", c.home);
    EXPECT_EQ(PathForDisplay(c.path), c.shown) << c.path;
  }
}

TEST(BuiltInDrive, AddedOnlyWithoutDrivesOptionsOrSetting) {
  const struct {
    const char* what;
    bool noVirtualDrive;
    const char* setting;  // null: none stored
    bool namedFolder;     // a --virtual-drive folder
    std::vector<std::string> lines;
  } cases[] = {
      {"nothing asked", false, nullptr, false, {kBuiltInLine}},
      {"setting on", false, "1", false, {kBuiltInLine}},
      {"--no-virtual-drive", true, nullptr, false, {}},
      {"setting off", false, "0", false, {}},
      {"--virtual-drive", false, nullptr, true, {"00:00  KESTRAL Virtual CD-R 1.00"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const test::ScopedEnv data("XDG_DATA_HOME", dir / "data");
    MemorySettings settings;
    if (c.setting) {
      ASSERT_TRUE(settings.Write(kBuiltInDriveKey, c.setting));
    }
    GlobalOptions globals;
    globals.noVirtualDrive = c.noVirtualDrive;
    if (c.namedFolder) globals.virtualDrives = {dir / "named"};
    FakeClock clock;
    ProgramDrives drives = StartProgramDrives(clock, globals, settings, kNoRealDrives);
    ASSERT_TRUE(drives.layer);
    std::vector<std::string> lines;
    for (const TDriveListEntry& entry : drives.layer->DriveList()) lines.push_back(entry.text);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(drives.notices, std::vector<BoxNotice>{});
    const bool builtIn = !c.lines.empty() && !c.namedFolder;
    EXPECT_EQ(drives.builtInAdded, builtIn);
    EXPECT_EQ(drives.layer->RecorderList().size(), c.lines.size());
    // The folder exists, holding a blank disc, only when the drive was added.
    const std::filesystem::path builtInDir = dir.Path() / "data/kestralune/virtual-drive";
    EXPECT_EQ(std::filesystem::exists(builtInDir / "disc.txt"), builtIn);
    ASSERT_EQ(drives.virtualDrives.size(), c.lines.size());
    if (!c.lines.empty()) {
      EXPECT_EQ(drives.virtualDrives[0].dir, builtIn ? builtInDir : dir.Path() / "named");
    }
  }
}

// Two programs running at once (the desktop program and a command line) share the built-in
// drive as they would share a real one; only a burn or a copy holds it alone.
TEST(BuiltInDrive, TwoProgramsShareItAndOneAtATimeHoldsIt) {
  test::TempDir dir;
  const test::ScopedEnv data("XDG_DATA_HOME", dir / "data");
  MemorySettings settings;
  FakeClock clock;
  ProgramDrives first = StartProgramDrives(clock, {}, settings, kNoRealDrives);
  ASSERT_TRUE(first.builtInAdded);
  ProgramDrives second = StartProgramDrives(clock, {}, settings, kNoRealDrives);
  EXPECT_TRUE(second.builtInAdded);
  EXPECT_TRUE(second.notices.empty());
  ASSERT_EQ(second.layer->RecorderList().size(), 1u);
  const TDriveData& drive = *first.layer->RecorderList().at(0).drive;
  DriveClaim held;
  ASSERT_FALSE(ClaimDrive(first.layer->Context(), drive, held));
  DriveClaim refused;
  const std::optional<std::string> busy =
      ClaimDrive(second.layer->Context(), *second.layer->RecorderList()[0].drive, refused);
  ASSERT_TRUE(busy);
  EXPECT_THAT(*busy, HasSubstr(kDriveInUseText));
}

// kestralune-cli as a user without a drive runs it: the drive is listed and described by its
// name, and stderr says once where its disc is.
TEST(BuiltInDriveCli, ListedNamedAndSaidOnce) {
  test::TempDir dir;
  const test::ScopedEnv data("XDG_DATA_HOME", dir / "data");
  const test::ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
  if (!RunCommand({"--no-virtual-drive", "drives"}).out.empty()) {
    GTEST_SKIP() << "this machine has a CD drive";
  }
  const Outcome list = RunCommand({"drives"});
  ASSERT_EQ(list.status, kExitOk) << list.err;
  EXPECT_EQ(list.out, kBuiltInLine + "  [recorder: SAO DAO TAO]\n");
  EXPECT_EQ(list.err, BuiltInDriveInUseLine(dir.Path() / "data/kestralune/virtual-drive") + "\n");

  const Outcome info = RunCommand({"devinfo", "00:00"});
  ASSERT_EQ(info.status, kExitOk) << info.err;
  EXPECT_EQ(Lines(info.out).at(0), "Name: " + std::string(kBuiltInDriveName));

  // The stored setting, as the desktop program's option writes it.
  IniFileSettings settings(IniFileSettings::DefaultPath());
  ASSERT_TRUE(settings.Write(kBuiltInDriveKey, "0"));
  const Outcome off = RunCommand({"drives"});
  EXPECT_EQ(off.status, kExitOk);
  EXPECT_EQ(off.out, "");
  EXPECT_EQ(off.err, "");
}

}  // namespace
}  // namespace kl
