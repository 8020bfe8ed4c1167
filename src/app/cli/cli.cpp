/*
 * Runs one command line from its arguments to an exit status. The words are parsed against the
 * command table, and the result is either answered here (error, version, help) or passed to the
 * command's own function with the streams, options and interrupt flag. Exceptions from parsing or
 * from the command end as a line on the error stream and a failed status. The help printers share
 * one two-column layout, so commands and options line up alike.
 */
#include "app/cli/cli.h"

#include <exception>
#include <ostream>

#include "app/cli/command_line.h"
#include "app/cli/interrupt.h"

namespace kl {

namespace {

constexpr std::string_view kVersionText = KL_VERSION_TEXT;
// Where the descriptions start in --help.
constexpr size_t kHelpColumn = 30;

// "  left          description", the description's further lines under its first.
void PrintEntry(std::ostream& out, std::string_view left, std::string_view description) {
  std::string line = "  " + std::string(left);
  if (description.empty()) {
    out << line << '\n';
    return;
  }
  // Keeps at least two spaces between the columns. A left part of 26 characters makes 28 with the
  // indent and just fits; one of 27 gets a line of its own, and the description starts on the
  // next.
  if (line.size() + 2 > kHelpColumn) {
    out << line << '\n';
    line.clear();
  }
  line.resize(kHelpColumn, ' ');
  size_t start = 0;
  for (;;) {
    const size_t end = description.find('\n', start);
    // On the last line `end` is npos, and `substr` cuts the oversized length to what is left.
    out << line << description.substr(start, end - start) << '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
    line.assign(kHelpColumn, ' ');
  }
}

// Gives "--drive DRIVE" for an option with a value and the bare name for a switch.
std::string OptionLeft(const CliOption& option) {
  std::string left(option.name);
  if (!option.valueName.empty()) left.append(" ").append(option.valueName);
  return left;
}

std::string CommandLeft(const CliCommand& command) {
  std::string left(command.name);
  if (!command.usage.empty()) left.append(" ").append(command.usage);
  return left;
}

// Returns the status as well as printing, so a caller can report and leave in one statement.
int ReportUsageError(std::ostream& err, std::string_view message) {
  err << kCliName << ": " << message << " (see --help)\n" << std::flush;
  return kExitUsage;
}

}  // namespace

void PrintHelp(std::ostream& out, const std::vector<CliCommand>& commands) {
  out << "Usage: " << kCliName << " [GLOBAL OPTIONS] COMMAND [ARGUMENTS]\n\nCommands:\n";
  // The help command is not taken from the table, so its entry is written by hand.
  PrintEntry(out, std::string(kHelpCommand) + " [COMMAND]", "this text, or the usage of COMMAND");
  for (const CliCommand& command : commands) PrintEntry(out, CommandLeft(command), command.summary);
  out << "\nGlobal options:\n";
  for (const CliOption& option : CliGlobalOptions()) {
    PrintEntry(out, OptionLeft(option), option.help);
  }
}

void PrintCommandHelp(std::ostream& out, const CliCommand& command) {
  out << "Usage: " << kCliName << " [GLOBAL OPTIONS] " << CommandLeft(command) << '\n';
  if (!command.summary.empty()) out << '\n' << command.summary << '\n';
  if (!command.options.empty()) {
    out << "\nOptions:\n";
    for (const CliOption& option : command.options) {
      PrintEntry(out, OptionLeft(option), option.help);
    }
  }
}

void PrintGroupHelp(std::ostream& out, const std::vector<CliCommand>& commands,
                    std::string_view group) {
  out << "Usage: " << kCliName << " [GLOBAL OPTIONS] " << group << " COMMAND [ARGUMENTS]\n\n"
      << "Commands:\n";
  // The space keeps a group from matching a longer first word: "disc " doesn't match "discs list".
  const std::string prefix = std::string(group) + " ";
  for (const CliCommand& command : commands) {
    if (command.name.starts_with(prefix)) PrintEntry(out, CommandLeft(command), command.summary);
  }
  out << "\n" << kCliName << " help " << group << " COMMAND shows the usage of one.\n";
}

void PrintDesktopHelp(std::ostream& out) {
  out << "Usage: " << kDesktopName << ' ' << kDesktopUsage << "\n\n"
      << kDesktopSummary << "\n\nOptions:\n";
  for (const CliOption& option : DesktopOptions()) PrintEntry(out, OptionLeft(option), option.help);
}

// For commands that find a bad argument only while running, such as a speed the recorder lacks;
// the user sees the same form as for an error found in parsing.
int UsageError(const CliContext& context, std::string_view message) {
  return ReportUsageError(context.err, message);
}

int RunCli(const std::vector<std::string>& args, const std::vector<CliCommand>& commands,
           std::ostream& out, std::ostream& err) {
  // Covers the parsing and the printing of help as well as the command itself.
  try {
    const ParsedCommandLine parse = ParseCliCommandLine(args, commands);
    switch (parse.action) {
      case ParsedCommandLine::Action::kError:
        return ReportUsageError(err, parse.error);
      case ParsedCommandLine::Action::kVersion:
        out << kCliName << ' ' << kVersionText << '\n' << std::flush;
        return kExitOk;
      case ParsedCommandLine::Action::kHelp:
        // A single command comes before a group, and with neither set the whole table is listed.
        if (parse.command) {
          PrintCommandHelp(out, *parse.command);
        } else if (!parse.group.empty()) {
          PrintGroupHelp(out, commands, parse.group);
        } else {
          PrintHelp(out, commands);
        }
        out << std::flush;
        return kExitOk;
      case ParsedCommandLine::Action::kRun:
        break;
    }
    // A table entry without a function ends as a failure instead of being called.
    if (!parse.command->run) return kExitFailed;
    // `parse` has to stay alive until the command returns, since the command to run is reached
    // through it.
    const CliContext context{parse.globals, parse.args, out, err, InterruptFlag()};
    return parse.command->run(context);
  } catch (const std::exception& e) {
    err << kCliName << ": " << e.what() << '\n' << std::flush;
  } catch (...) {
    err << kCliName << ": unexpected failure\n" << std::flush;
  }
  // Reached only after one of the handlers above; the other paths have returned.
  return kExitFailed;
}

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  std::vector<std::string> args;
  // Starts at 1 to skip the program's name, and null entries are passed over because a string
  // can't be built from them.
  for (int i = 1; i < argc; ++i) {
    if (argv[i]) args.emplace_back(argv[i]);
  }
  return RunCli(args, RegisteredCommands(), out, err);
}

}  // namespace kl
