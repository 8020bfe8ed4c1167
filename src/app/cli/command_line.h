// The one reader of both programs' command lines. kestralune-cli takes its global options, a
// command of one or two words, the command's options and its positionals; the desktop program
// takes the global options it shares (--virtual-drive, --no-virtual-drive) and an optional file.
// Options may come before or after the rest, "--opt VALUE" and "--opt=VALUE" alike, and "--" ends
// them.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/cli.h"

namespace kl {

// "help [COMMAND]": the command word that asks for the list or for one command's usage.
inline constexpr std::string_view kHelpCommand = "help";

// The global options of kestralune-cli, in the order --help lists them.
std::vector<CliOption> CliGlobalOptions();

struct ParsedCommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kError;
  // kRun: the command to run; kHelp: the command asked about, or null for the whole list.
  const CliCommand* command = nullptr;
  // kHelp of a group's first word alone ("vdisc --help"): that word; the group's commands.
  std::string group;
  GlobalOptions globals;
  CliArguments args;
  std::string error;  // kError: the usage error, without the program's name
};

// kestralune-cli's command line (without the program name) against a command table. The
// result points into `commands`.
ParsedCommandLine ParseCliCommandLine(const std::vector<std::string>& args,
                                      const std::vector<CliCommand>& commands);

// What the desktop program was started with: --virtual-drive DIR (repeatable),
// --no-virtual-drive and one optional file to import into the layout.
struct DesktopArguments {
  GlobalOptions globals;
  std::optional<std::string> file;
  std::string error;  // a usage error (as kestralune-cli words it): the program does not start
};

// The desktop program's command line, without the program name.
DesktopArguments ParseDesktopCommandLine(const std::vector<std::string>& args);

inline constexpr std::string_view kDesktopName = "kestralune";
// What follows the name in the desktop program's usage line, and what it does.
inline constexpr std::string_view kDesktopUsage = "[OPTIONS] [FILE]";
inline constexpr std::string_view kDesktopSummary =
    "Burns and copies CDs in windows. FILE, a track image or cue sheet, joins the layout,\n"
    "whose window then opens. Qt's own options (-platform, -style, ...) are taken as well.";

// The desktop program's options, in the order its --help lists them.
std::vector<CliOption> DesktopOptions();

// --help or --version before any "--": prints the answer on `out` and returns the exit status;
// nothing when neither was asked. Answered before the window system starts, so that it works
// without a display.
std::optional<int> AnswerDesktopInfoRequest(int argc, const char* const* argv, std::ostream& out);

}  // namespace kl
