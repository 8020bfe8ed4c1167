// kestralune-cli: the command set and its dispatcher. Every command of the program's command set
// is described by one CliCommand (name, usage, options, positional count, the function that runs
// it); the table in commands.cpp lists the commands that exist, and --help shows exactly those.
// command_line.h reads the arguments.
#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kl {

// Exit status of kestralune-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the operation failed or found faults
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 3;  // Ctrl-C

inline constexpr std::string_view kCliName = "kestralune-cli";

// One option of a command, e.g. {"--tracks", "LIST", "track numbers, comma separated"}.
struct CliOption {
  std::string_view name;       // with the leading "--"
  std::string_view valueName;  // empty for a flag
  std::string_view help;
  bool required = false;
  bool repeatable = false;
  // When not empty, the only values accepted ("dao", "sao", "tao").
  std::vector<std::string_view> choices;
};

// The options that every command accepts, before or after its name.
struct GlobalOptions {
  std::vector<std::string> virtualDrives;  // --virtual-drive DIR, in the order given
  bool yes = false;                        // --yes
  // --no-virtual-drive: no built-in emulated recorder where there is no drive.
  bool noVirtualDrive = false;
};

// What the parser found for one command.
struct CliArguments {
  std::vector<std::string> positionals;
  // Option name -> its values in the order given; a flag has one empty value per use.
  std::map<std::string, std::vector<std::string>, std::less<>> options;

  bool Has(std::string_view option) const;
  // The last value given, or nothing.
  std::optional<std::string> Value(std::string_view option) const;
  std::vector<std::string> Values(std::string_view option) const;
};

struct CliContext {
  const GlobalOptions& globals;
  const CliArguments& args;
  std::ostream& out;  // log lines and results
  std::ostream& err;  // message-box texts, usage errors
  // Set by Ctrl-C; a command hands it on to the operation's cancel.
  const std::atomic<bool>& interrupted;
};

struct CliCommand {
  // One or two words: "devinfo", "vdisc blank".
  std::string_view name;
  // What follows the name in the usage line: "INPUT... [--tracks LIST]".
  std::string_view usage;
  // One line for the command list.
  std::string_view summary;
  int minPositionals = 0;
  int maxPositionals = 0;  // -1: no limit
  std::vector<CliOption> options;
  // Returns the exit status.
  std::function<int(const CliContext&)> run;
};

// The commands that exist (commands.cpp). Built afresh on each call: no table outlives a run.
std::vector<CliCommand> RegisteredCommands();

// The program: parses argv, runs the command, returns the exit status. Never throws.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
// The same over an argument list without the program name and with a given command table.
int RunCli(const std::vector<std::string>& args, const std::vector<CliCommand>& commands,
           std::ostream& out, std::ostream& err);

// The texts of --help and of "help COMMAND"; the manual page is made from the same table.
void PrintHelp(std::ostream& out, const std::vector<CliCommand>& commands);
void PrintCommandHelp(std::ostream& out, const CliCommand& command);
// The commands of a group, those whose first word is `group` ("vdisc").
void PrintGroupHelp(std::ostream& out, const std::vector<CliCommand>& commands,
                    std::string_view group);
// The desktop program's --help.
void PrintDesktopHelp(std::ostream& out);

// Prints "kestralune-cli: <message> (see --help)" as the one line of a usage error on the
// context's error stream and returns kExitUsage; for checks a command makes itself.
int UsageError(const CliContext& context, std::string_view message);

}  // namespace kl
