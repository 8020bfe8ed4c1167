// kestralune-cli mkiso: the command as the command table runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

#include "app/cli/cli.h"
#include "app/cli/mkiso_command.h"
#include "isobuilder/iso_readback.h"
#include "isobuilder/iso_texts.h"
#include "platform/ui_services.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using test::TempDir;

using CliRun = test::Outcome;
using test::RunCommand;

// Ends the last line with a newline too, so the result can be compared with complete output or
// searched for as a run of whole lines.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

// The paths are given as z.bin, then docs, and must come back as docs, then z.bin, so the order of
// the arguments does not reach the image.
TEST(MkisoCli, WritesThePathsAtTheTopLevelInNameOrder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "docs/sub");
  test::WriteFile(dir / "docs/sub/note", {1, 2, 3});
  test::WriteFile(dir / "z.bin", std::vector<uint8_t>(5000, 7));
  const std::string image = dir / "out.iso";
  const CliRun run =
      RunCommand({"mkiso", dir / "z.bin", dir / "docs", "--output", image, "--volume", "BACKUP 1"});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, Lines({std::string(kPvdWrittenText), std::string(kTypeLPathTableWrittenText),
                            std::string(kTypeMPathTableWrittenText),
                            std::string(kFileAllocationTableWrittenText),
                            std::string(kFileAreaWrittenText), WrittenSuccessfullyText(image)}));
  test::ExpectImageHolds(image, {dir / "z.bin", dir / "docs"});
  // Two independent readers check the root order and the volume name. One that returns nothing is
  // passed over, so this loop may check nothing on a machine without them.
  for (const auto& readBack : {test::ReadWithLibiso9660(image), test::ReadWithIsoinfo(image)}) {
    if (!readBack) continue;
    EXPECT_EQ(readBack->order.at("/"), (std::vector<std::string>{"docs", "z.bin"}));
    EXPECT_EQ(readBack->volumeId, "BACKUP 1");
  }
}

struct FailureCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique in the table.
  const char* name;
  std::vector<std::string> args;  // "@" stands for the test's folder
  int status;
  std::string expectedOut;  // each "@" replaced as above
  std::string expectedErr;  // a part of stderr
};

// Where an output cannot be created, the message goes to stdout, which is compared exactly. An
// empty expectedErr is found in any text, so that case leaves stderr unchecked.
const FailureCase kFailures[] = {
    {"NoOutputOption", {"mkiso", "@/f"}, kExitUsage, "", "--output"},
    {"NoPathThatExists",
     {"mkiso", "@/missing", "--output", "@/out.iso"},
     kExitFailed,
     "",
     std::string(kNoFilesToBuildText)},
    {"OutputCannotBeCreated",
     {"mkiso", "@/f", "--output", "@/no/out.iso"},
     kExitFailed,
     CannotCreateText("@/no/out.iso", "No such file or directory") + "\n",
     ""},
};

class MkisoCliFailures : public testing::TestWithParam<FailureCase> {};

// Resumes the search after the inserted folder, so an "@" in the folder's own name is not expanded
// again. With "@/f" and a folder of 6 characters, at goes from 0 to 5 and the next search starts
// at 6.
std::string Expand(std::string text, const std::string& folder) {
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    text.replace(at, 1, folder);
    at += folder.size() - 1;
  }
  return text;
}

TEST_P(MkisoCliFailures, EndWithTheirStatusAndNoImage) {
  const FailureCase& c = GetParam();
  TempDir dir;
  const std::string folder = dir.Path().string();
  // The one input that exists; "missing" and "no" from the table are never created, and their
  // absence causes those failures.
  test::WriteFile(dir / "f", {1});
  std::vector<std::string> args;
  for (const auto& arg : c.args) args.push_back(Expand(arg, folder));
  const CliRun run = RunCommand(args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, Expand(c.expectedOut, folder));
  EXPECT_NE(run.err.find(c.expectedErr), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.iso"));
}

INSTANTIATE_TEST_SUITE_P(Failures, MkisoCliFailures, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// A file already at the output path is the user's: kept unless --yes says to replace it.
TEST(MkisoCli, AnExistingOutputIsReplacedOnlyWithYes) {
  TempDir dir;
  test::WriteFile(dir / "f", {1, 2, 3});
  const std::string image = dir / "out.iso";
  test::WriteFile(image, {9, 9});
  const CliRun refused = RunCommand({"mkiso", dir / "f", "--output", image});
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_NE(refused.err.find(ReplaceFileQuestion(image) + " [Yes/No] No"), std::string::npos)
      << refused.err;
  // The status alone would not show that the old bytes survived, so the file is read back.
  EXPECT_EQ(test::ReadFile(image), (std::vector<uint8_t>{9, 9}));

  const CliRun replaced = RunCommand({"--yes", "mkiso", dir / "f", "--output", image});
  EXPECT_EQ(replaced.status, kExitOk) << replaced.err;
  test::ExpectImageHolds(image, {dir / "f"});
}

TEST(MkisoCli, InterruptCancelsTheBuild) {
  TempDir dir;
  test::WriteFile(dir / "f", std::vector<uint8_t>(100, 1));
  const std::string image = dir / "out.iso";
  // Set before the build starts, so the outcome does not depend on timing. Passing the flag
  // straight to RunMkiso also avoids a real signal and the interrupt state that commands share.
  const std::atomic<bool> interrupted{true};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunMkiso({dir / "f"}, image, std::nullopt, out, err, false, &interrupted),
            kExitCancelled);
  // Searching for both lines as one string requires the deletion message to follow the cancel
  // message directly; other output may come before or after them.
  EXPECT_NE(out.str().find(Lines({std::string(kIsoBuildCancelledText), DeletedText(image)})),
            std::string::npos)
      << out.str();
  EXPECT_FALSE(std::filesystem::exists(image));
}

}  // namespace
}  // namespace kl
