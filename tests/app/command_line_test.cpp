// The desktop program reads its arguments with kestralune-cli's parser.
#include "app/cli/command_line.h"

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

}  // namespace
}  // namespace kl
