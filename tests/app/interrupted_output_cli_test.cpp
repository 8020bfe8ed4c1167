// Every command that writes files, killed half-way or failing half-way: nothing under a final
// name looks finished, and a file the user already had under that name is still the one they
// had. A killed job leaves only hidden ".part" files, made as a normal output would be; a
// failed one leaves nothing of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "formats/edc_ecc.h"
#include "support/audio_samples.h"
#include "support/cli_run.h"
#include "support/file_size_limit.h"
#include "support/killed_run.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Every output below is a few megabytes; each job is stopped once one file holds this much.
constexpr rlim_t kLimit = 1 << 20;
constexpr int kSectors = 1600;

struct Command {
  const char* name;
  std::vector<std::string> args;     // "@" stands for the test's folder at the start of an argument
  std::vector<std::string> outputs;  // the final names, in the test's folder
};

const Command kCommands[] = {
    {"copy-disc",
     {"--virtual-drive", "@/disc", "--yes", "copy-disc", "--drive", "00:00", "--output",
      "@/out/d.cue"},
     {"d.bin", "d.cue"}},
    {"copy-tracks",
     {"--virtual-drive", "@/disc", "--yes", "copy-tracks", "--drive", "00:00", "--output",
      "@/out/t"},
     {"t T01 Mode1 2048.iso"}},
    {"chunk", {"--yes", "chunk", "@/data.cue", "--output", "@/out/c"}, {"c T01 Mode1 2048.iso"}},
    {"mkiso", {"--yes", "mkiso", "@/tree", "--output", "@/out/image.iso"}, {"image.iso"}},
};

std::vector<std::string> Expand(const std::vector<std::string>& args, const fs::path& dir) {
  std::vector<std::string> expanded;
  for (const std::string& arg : args) {
    expanded.push_back(arg.starts_with("@") ? dir.string() + arg.substr(1) : arg);
  }
  return expanded;
}

// A Mode 1 track of kSectors raw sectors, as an image file and pressed into an emulated drive,
// and a folder with one file as large.
void MakeInputs(const test::TempDir& dir) {
  Bytes track(kSectors * 2352);
  const Bytes user = test::Noise(2048, 11);
  for (int s = 0; s < kSectors; ++s) {
    EncodeMode1Sector(user.data(), s, track.data() + static_cast<size_t>(s) * 2352);
  }
  test::WriteFile(dir / "data.bin", track);
  test::WriteFile(dir / "data.cue", [] {
    const std::string sheet =
        "FILE \"data.bin\" BINARY\n  TRACK 01 MODE1/2352\n"
        "    INDEX 01 00:00:00\n";
    return Bytes(sheet.begin(), sheet.end());
  }());
  ASSERT_EQ(test::RunCommand({"vdisc", "blank", dir / "disc"}).status, kExitOk);
  const test::Outcome pressed =
      test::RunCommand({"vdisc", "insert", dir / "disc", dir / "data.cue"});
  ASSERT_EQ(pressed.status, kExitOk) << pressed.err;
  fs::create_directories(dir / "tree");
  test::WriteFile(dir / "tree/big.dat", test::Noise(kSectors * 2048, 12));
}

const Bytes kOld = {'o', 'l', 'd', '\n'};

// The first output is there beforehand when `existing`; the others never are.
void PrepareOutputs(const fs::path& out, const Command& command, bool existing) {
  fs::remove_all(out);
  fs::create_directories(out);
  if (existing) test::WriteFile(out / command.outputs.front(), kOld);
}

void ExpectOutputsUntouched(const fs::path& out, const Command& command, bool existing) {
  for (size_t i = 0; i < command.outputs.size(); ++i) {
    const fs::path path = out / command.outputs[i];
    if (existing && i == 0) {
      EXPECT_TRUE(test::ReadFile(path) == kOld) << path << " was changed";
    } else {
      EXPECT_FALSE(fs::exists(path)) << path << " looks finished";
    }
  }
}

std::vector<fs::path> Temporaries(const fs::path& out) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".") && name.ends_with(".part")) found.push_back(entry.path());
  }
  return found;
}

TEST(InterruptedOutput, AKilledJobLeavesOnlyHiddenPartFiles) {
  if (!std::getenv("KL_CLI")) GTEST_SKIP() << "KL_CLI is not set";
  test::TempDir dir;
  MakeInputs(dir);
  const mode_t umask = ::umask(022);
  ::umask(umask);
  const fs::path out = dir.Path() / "out";
  for (const Command& command : kCommands) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(command.name) + (existing ? ", over an earlier file" : ""));
      PrepareOutputs(out, command, existing);
      ASSERT_EQ(test::RunCliUntilFileLimit(Expand(command.args, dir.Path()), kLimit),
                test::KilledRun::kKilledAtLimit);
      ExpectOutputsUntouched(out, command, existing);
      const std::vector<fs::path> temporaries = Temporaries(out);
      EXPECT_FALSE(temporaries.empty()) << "the job was not under way";
      for (const fs::path& temporary : temporaries) {
        EXPECT_EQ(fs::status(temporary).permissions(), static_cast<fs::perms>(0666 & ~umask))
            << temporary;
      }
    }
  }
}

TEST(InterruptedOutput, AFailedJobLeavesNothingOfItsOwn) {
  test::TempDir dir;
  MakeInputs(dir);
  const fs::path out = dir.Path() / "out";
  for (const Command& command : kCommands) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(command.name) + (existing ? ", over an earlier file" : ""));
      PrepareOutputs(out, command, existing);
      test::Outcome run;
      {
        // A full file system: the write that crosses the limit fails.
        test::FileSizeLimit limit(kLimit);
        run = test::RunCommand(Expand(command.args, dir.Path()));
      }
      EXPECT_EQ(run.status, kExitFailed) << run.out << run.err;
      ExpectOutputsUntouched(out, command, existing);
      EXPECT_TRUE(Temporaries(out).empty());
      EXPECT_EQ(fs::is_empty(out), !existing);
    }
  }
}

}  // namespace
}  // namespace kl
