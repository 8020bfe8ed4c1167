// A drive held by one program's burn or copy is kept from every other: a second burn, a copy and
// a sector read are refused with the busy text, and another program's drive list asks it
// nothing that would change it (no MODE SELECT), listing it as a reader until it is free.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scsi/scsi_texts.h"
#include "support/background_cli.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"
#include "vdrive/disc_folder.h"
#include "vdrive/emulated_adapter.h"

namespace kl {
namespace {

using test::Outcome;
using test::RunCommand;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;

class DriveClaimCli : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunCommand({"vdisc", "blank", disc_.string()}).status, kExitOk);
    std::vector<uint8_t> iso(400 * 2048);
    for (size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<uint8_t>(i * 7);
    // A volume descriptor where ISO 9660 has it, so that the file is taken for the data image
    // it stands for.
    const uint8_t descriptor[] = {0x01, 'C', 'D', '0', '0', '1', 0x01};
    std::copy(std::begin(descriptor), std::end(descriptor), iso.begin() + 16 * 2048);
    test::WriteFile(dir_ / "data.iso", iso);
  }

  Outcome Burn() {
    return RunCommand(
        {"--virtual-drive", disc_.string(), "burn", iso_, "--drive", "00:00", "--no-eject"});
  }

  // The lines of the folder's command log that this process's drives were sent.
  std::vector<std::string> OwnCommands() const {
    std::ifstream in(disc_ / vdrive::kCommandLogFileName);
    const std::string own = std::to_string(getpid()) + " ";
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with(own)) lines.push_back(line);
    }
    return lines;
  }

  test::TempDir dir_;
  const std::filesystem::path disc_ = dir_.Path() / "disc";
  const std::string iso_ = dir_ / "data.iso";
};

TEST_F(DriveClaimCli, ABurnKeepsOtherProgramsOffItsDriveUntilItEnds) {
  test::WriteText(disc_ / vdrive::kFaultFileName, "pause-write 100\ncommand-log\n");
  test::BackgroundCli first(
      {"--virtual-drive", disc_.string(), "burn", iso_, "--drive", "00:00", "--no-eject"},
      dir_.Path());
  ASSERT_TRUE(first.Started());
  const std::filesystem::path paused = disc_ / vdrive::kPauseFileName;
  ASSERT_TRUE(first.WaitFor([&] { return std::filesystem::exists(paused); }))
      << first.Out() << first.Err();

  const Outcome second = Burn();
  EXPECT_EQ(second.status, kExitFailed);
  EXPECT_THAT(second.err, HasSubstr(std::string(kDriveInUseText)));

  const Outcome listed = RunCommand({"--virtual-drive", disc_.string(), "drives"});
  EXPECT_EQ(listed.status, kExitOk);
  EXPECT_THAT(listed.out, HasSubstr("00:00"));
  EXPECT_THAT(listed.out, Not(HasSubstr("[recorder")));
  EXPECT_THAT(listed.err, HasSubstr(std::string(kDriveInUseText)));
  const std::vector<std::string> sent = OwnCommands();
  EXPECT_FALSE(sent.empty());  // the scan did ask the drive, its identity and its pages
  for (const std::string& line : sent) EXPECT_THAT(line, Not(HasSubstr("MODE SELECT")));

  std::filesystem::remove(paused);
  EXPECT_EQ(first.Wait(), kExitOk) << first.Out() << first.Err();
  // Free again: the next program probes it and finds a recorder.
  EXPECT_THAT(RunCommand({"--virtual-drive", disc_.string(), "drives"}).out,
              HasSubstr("[recorder"));
}

TEST_F(DriveClaimCli, CopiesAndReadsOfADriveAnotherProgramHoldsAreRefused) {
  ASSERT_EQ(Burn().status, kExitOk);
  std::string error;
  auto other = EmulatedAdapter::Open({disc_}, error);
  ASSERT_TRUE(other) << error;
  std::string failure;
  auto held = other->Claim(0, 0, failure);
  ASSERT_TRUE(held) << failure;

  const std::string copy = dir_ / "copy.cue";
  const std::string tracks = dir_ / "track";
  const std::vector<std::vector<std::string>> commands = {
      {"copy-disc", "--drive", "00:00", "--output", copy},
      {"copy-tracks", "--drive", "00:00", "--output", tracks},
      {"sector", "--drive", "00:00", "--lba", "16"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    std::vector<std::string> args{"--virtual-drive", disc_.string()};
    args.insert(args.end(), command.begin(), command.end());
    const Outcome refused = RunCommand(args);
    EXPECT_EQ(refused.status, kExitFailed);
    EXPECT_THAT(refused.err, HasSubstr(std::string(kDriveInUseText)));
  }
  // Nothing made: not even the files a copy writes under temporary names.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("copy")));
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("track")));
  }

  held.reset();
  EXPECT_EQ(RunCommand({"--virtual-drive", disc_.string(), "copy-disc", "--drive", "00:00",
                        "--output", copy})
                .status,
            kExitOk);
}

}  // namespace
}  // namespace kl
