// The desktop program reads its arguments with kestralune-cli's parser.
#include "app/cli/command_line.h"

#include <sstream>

#include <gtest/gtest.h>

namespace kl {
namespace {

using Strings = std::vector<std::string>;

TEST(DesktopCommandLine, TakesVirtualDrivesInBothFormsAndAFileInOrder) {
  const DesktopArguments args =
      ParseDesktopCommandLine({"--virtual-drive", "/discs/a", "--virtual-drive=/discs/b",
                               "disc.cue", "--virtual-drive", "/discs/c"});
  EXPECT_EQ(args.error, "");
  EXPECT_EQ(args.globals.virtualDrives, (Strings{"/discs/a", "/discs/b", "/discs/c"}));
  EXPECT_EQ(args.file, "disc.cue");

  const DesktopArguments none = ParseDesktopCommandLine({});
  EXPECT_EQ(none.error, "");
  EXPECT_TRUE(none.globals.virtualDrives.empty());
  EXPECT_EQ(none.file, std::nullopt);

  // After "--" a file may look like an option.
  EXPECT_EQ(ParseDesktopCommandLine({"--", "--odd.bin"}).file, "--odd.bin");
}

TEST(DesktopCommandLine, UsageErrorsAreWordedAsTheCommandLinesAre) {
  const struct {
    Strings args;
    const char* error;
  } cases[] = {
      {{"--virtual-drive"}, "option '--virtual-drive' needs a value (DIR)"},
      {{"--virtual-drive", "--virtual-drive=/discs/b"},
       "option '--virtual-drive' needs a value (DIR)"},
      {{"--virtual-drive="}, "option '--virtual-drive' needs a value (DIR)"},
      {{"a.cue", "b.cue"}, "unexpected argument 'b.cue'"},
      // Only the option the two programs share.
      {{"--yes"}, "unknown option '--yes'"},
      {{"-x", "a.cue"}, "unknown option '-x'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ParseDesktopCommandLine(c.args).error, c.error);
  }
}

// --help and --version are answered before the window system starts, wherever they stand
// among Qt's own options; a file after "--" is only a file.
TEST(DesktopCommandLine, HelpAndVersionAnsweredBeforeTheWindows) {
  const auto answer = [](std::vector<const char*> words, std::string& out) {
    words.insert(words.begin(), "kestralune");
    std::ostringstream stream;
    const std::optional<int> status =
        AnswerDesktopInfoRequest(static_cast<int>(words.size()), words.data(), stream);
    out = stream.str();
    return status;
  };
  std::string out;
  EXPECT_EQ(answer({"-platform", "xcb", "disc.cue", "--help"}, out), kExitOk);
  EXPECT_TRUE(out.starts_with("Usage: kestralune [OPTIONS] [FILE]\n")) << out;
  for (const CliOption& option : DesktopOptions()) {
    EXPECT_NE(out.find("\n  " + std::string(option.name)), std::string::npos) << option.name;
  }
  EXPECT_EQ(answer({"--version"}, out), kExitOk);
  EXPECT_EQ(out, "kestralune " KL_VERSION_TEXT "\n");
  EXPECT_EQ(answer({"--virtual-drive", "/discs/a", "disc.cue"}, out), std::nullopt);
  EXPECT_EQ(answer({"--", "--help"}, out), std::nullopt);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace kl
