#include "app/cli/cli.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "app/cli/interrupt.h"

namespace kl {

namespace {

constexpr std::string_view kVersionText = KL_VERSION_TEXT;
constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kVirtualDriveOption = "--virtual-drive";
constexpr std::string_view kYesOption = "--yes";
constexpr std::string_view kHelpCommand = "help";
// Where the descriptions start in --help.
constexpr size_t kHelpColumn = 30;

std::vector<CliOption> GlobalOptionTable() {
  return {
      {kVirtualDriveOption,
       "DIR",
       "add an emulated CD recorder whose disc lives in DIR (repeatable);\n"
       "a missing DIR is created holding a blank 80-minute CD-R",
       false,
       true,
       {}},
      {kYesOption, "", "answer Yes to every question", false, false, {}},
      {kHelpOption, "", "this text; after a command, that command's usage", false, false, {}},
      {kVersionOption, "", "the program's version", false, false, {}},
  };
}

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    const size_t blank = text.find(' ');
    if (blank != 0) words.push_back(text.substr(0, blank));
    if (blank == std::string_view::npos) break;
    text.remove_prefix(blank + 1);
  }
  return words;
}

// "  left          description", the description's further lines under its first.
void PrintEntry(std::ostream& out, std::string_view left, std::string_view description) {
  std::string line = "  " + std::string(left);
  if (description.empty()) {
    out << line << '\n';
    return;
  }
  if (line.size() + 2 > kHelpColumn) {
    out << line << '\n';
    line.clear();
  }
  line.resize(kHelpColumn, ' ');
  size_t start = 0;
  for (;;) {
    const size_t end = description.find('\n', start);
    out << line << description.substr(start, end - start) << '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
    line.assign(kHelpColumn, ' ');
  }
}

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

void PrintHelp(std::ostream& out, const std::vector<CliCommand>& commands) {
  out << "Usage: " << kCliName << " [GLOBAL OPTIONS] COMMAND [ARGUMENTS]\n\nCommands:\n";
  PrintEntry(out, std::string(kHelpCommand) + " [COMMAND]", "this text, or the usage of COMMAND");
  for (const CliCommand& command : commands) PrintEntry(out, CommandLeft(command), command.summary);
  out << "\nGlobal options:\n";
  for (const CliOption& option : GlobalOptionTable()) {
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

std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted.append(text).append("'");
  return quoted;
}

struct Parse {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kError;
  const CliCommand* command = nullptr;
  GlobalOptions globals;
  CliArguments args;
  std::string error;
};

class Parser {
 public:
  Parser(const std::vector<std::string>& args, const std::vector<CliCommand>& commands)
      : args_(args), commands_(commands), globalOptions_(GlobalOptionTable()) {}

  Parse Run() {
    bool optionsEnded = false;
    while (next_ < args_.size() && result_.error.empty()) {
      const std::string& arg = args_[next_++];
      if (!optionsEnded && arg == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
        Option(arg);
      } else if (!result_.command && !helpCommand_) {
        Command(arg);
      } else {
        result_.args.positionals.push_back(arg);
      }
    }
    if (!result_.error.empty()) return Fail();
    if (helpCommand_) return HelpTopic();
    if (wantVersion_) return Done(Parse::Action::kVersion);
    if (wantHelp_) return Done(Parse::Action::kHelp);
    if (!result_.command) return Fail("no command given");
    Check();
    if (!result_.error.empty()) return Fail();
    return Done(Parse::Action::kRun);
  }

 private:
  Parse Done(Parse::Action action) {
    result_.action = action;
    return std::move(result_);
  }

  Parse Fail(std::string_view error = {}) {
    if (!error.empty()) result_.error = error;
    return Done(Parse::Action::kError);
  }

  void SetError(std::string error) {
    if (result_.error.empty()) result_.error = std::move(error);
  }

  // The command whose words start at `first`; sets how many words it took.
  const CliCommand* Match(std::string_view first, size_t& taken) {
    bool grouped = false;
    std::vector<std::string_view> seconds;
    for (const CliCommand& command : commands_) {
      const std::vector<std::string_view> words = Words(command.name);
      if (words.empty() || words[0] != first) continue;
      if (words.size() == 1) {
        taken = 1;
        return &command;
      }
      grouped = true;
      seconds.push_back(words[1]);
      if (next_ < args_.size() && args_[next_] == words[1]) {
        taken = 2;
        return &command;
      }
    }
    if (grouped && next_ >= args_.size()) {
      std::string list;
      for (std::string_view second : seconds) {
        list += list.empty() ? "" : ", ";
        list += second;
      }
      SetError("command " + Quoted(first) + " needs one of: " + list);
    } else if (grouped) {
      SetError("unknown command " + Quoted(std::string(first) + " " + args_[next_]));
    } else {
      SetError("unknown command " + Quoted(first));
    }
    return nullptr;
  }

  void Command(const std::string& word) {
    if (word == kHelpCommand) {
      helpCommand_ = true;
      return;
    }
    size_t taken = 0;
    result_.command = Match(word, taken);
    if (taken == 2) ++next_;
  }

  const CliOption* FindOption(std::string_view name, bool& global) const {
    for (const CliOption& option : globalOptions_) {
      if (option.name == name) {
        global = true;
        return &option;
      }
    }
    if (result_.command) {
      for (const CliOption& option : result_.command->options) {
        if (option.name == name) {
          global = false;
          return &option;
        }
      }
    }
    return nullptr;
  }

  void Option(const std::string& arg) {
    const size_t eq = arg.find('=');
    const bool attached = arg.starts_with("--") && eq != std::string::npos;
    const std::string name = attached ? arg.substr(0, eq) : arg;
    bool global = false;
    const CliOption* option = FindOption(name, global);
    if (!option) {
      SetError("unknown option " + Quoted(name) +
               (result_.command ? " for " + Quoted(result_.command->name) : std::string()));
      return;
    }
    std::string value;
    if (option->valueName.empty()) {
      if (attached) return SetError("option " + Quoted(name) + " takes no value");
    } else if (attached) {
      value = arg.substr(eq + 1);
    } else if (next_ < args_.size() && !args_[next_].starts_with("--")) {
      value = args_[next_++];
    }
    if (!option->valueName.empty() && value.empty()) {
      return SetError("option " + Quoted(name) + " needs a value (" +
                      std::string(option->valueName) + ")");
    }
    if (!option->choices.empty() &&
        std::find(option->choices.begin(), option->choices.end(), value) == option->choices.end()) {
      return SetError("option " + Quoted(name) + " does not take " + Quoted(value));
    }
    if (global) return Global(name, std::move(value));
    std::vector<std::string>& values = result_.args.options[name];
    if (!values.empty() && !option->repeatable && !option->valueName.empty()) {
      return SetError("option " + Quoted(name) + " given more than once");
    }
    values.push_back(std::move(value));
  }

  void Global(std::string_view name, std::string value) {
    if (name == kHelpOption) {
      wantHelp_ = true;
    } else if (name == kVersionOption) {
      wantVersion_ = true;
    } else if (name == kYesOption) {
      result_.globals.yes = true;
    } else if (name == kVirtualDriveOption) {
      result_.globals.virtualDrives.push_back(std::move(value));
    }
  }

  Parse HelpTopic() {
    const std::vector<std::string>& words = result_.args.positionals;
    if (words.empty() || (words.size() == 1 && words[0] == kHelpCommand)) {
      return Done(Parse::Action::kHelp);
    }
    next_ = 1;
    args_ = words;
    size_t taken = 0;
    result_.command = Match(words[0], taken);
    if (!result_.command) return Fail();
    if (words.size() > taken) return Fail("unexpected argument " + Quoted(words[taken]));
    return Done(Parse::Action::kHelp);
  }

  void Check() {
    const CliCommand& command = *result_.command;
    const auto count = static_cast<int>(result_.args.positionals.size());
    if (count < command.minPositionals) {
      return SetError(Quoted(command.name) + " needs more arguments");
    }
    if (command.maxPositionals >= 0 && count > command.maxPositionals) {
      return SetError("unexpected argument " +
                      Quoted(result_.args.positionals[command.maxPositionals]));
    }
    for (const CliOption& option : command.options) {
      if (option.required && !result_.args.Has(option.name)) {
        return SetError(Quoted(command.name) + " needs option " + Quoted(option.name));
      }
    }
  }

  std::vector<std::string> args_;
  const std::vector<CliCommand>& commands_;
  const std::vector<CliOption> globalOptions_;
  size_t next_ = 0;
  bool helpCommand_ = false;
  bool wantHelp_ = false;
  bool wantVersion_ = false;
  Parse result_;
};

int ReportUsageError(std::ostream& err, std::string_view message) {
  err << kCliName << ": " << message << " (see --help)\n" << std::flush;
  return kExitUsage;
}

}  // namespace

bool CliArguments::Has(std::string_view option) const {
  return options.contains(option);
}

std::optional<std::string> CliArguments::Value(std::string_view option) const {
  const auto it = options.find(option);
  if (it == options.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> CliArguments::Values(std::string_view option) const {
  const auto it = options.find(option);
  if (it == options.end()) return {};
  return it->second;
}

int UsageError(const CliContext& context, std::string_view message) {
  return ReportUsageError(context.err, message);
}

int RunCli(const std::vector<std::string>& args, const std::vector<CliCommand>& commands,
           std::ostream& out, std::ostream& err) {
  try {
    Parse parse = Parser(args, commands).Run();
    switch (parse.action) {
      case Parse::Action::kError:
        return ReportUsageError(err, parse.error);
      case Parse::Action::kVersion:
        out << kCliName << ' ' << kVersionText << '\n' << std::flush;
        return kExitOk;
      case Parse::Action::kHelp:
        if (parse.command) {
          PrintCommandHelp(out, *parse.command);
        } else {
          PrintHelp(out, commands);
        }
        out << std::flush;
        return kExitOk;
      case Parse::Action::kRun:
        break;
    }
    if (!parse.command->run) return kExitFailed;
    const CliContext context{parse.globals, parse.args, out, err, InterruptFlag()};
    return parse.command->run(context);
  } catch (const std::exception& e) {
    err << kCliName << ": " << e.what() << '\n' << std::flush;
  } catch (...) {
    err << kCliName << ": unexpected failure\n" << std::flush;
  }
  return kExitFailed;
}

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (argv[i]) args.emplace_back(argv[i]);
  }
  return RunCli(args, RegisteredCommands(), out, err);
}

}  // namespace kl
