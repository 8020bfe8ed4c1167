/*
 * Turns a list of words into a ParsedCommandLine in one pass from left to right, for the
 * command-line program and the desktop program alike. Parser sends options to Option, the first
 * plain word to Command and later plain words to the positionals, and stops reading at the first
 * error. Once the words are read, Run settles what was asked in a fixed order: error, help topic,
 * version, help, then a command whose limits Check has tested. The result may point into the
 * caller's command table, which must therefore outlive it.
 */
#include "app/cli/command_line.h"

#include <algorithm>
#include <ostream>

#include "formats/text.h"

namespace kl {

namespace {

constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kVirtualDriveOption = "--virtual-drive";
constexpr std::string_view kNoVirtualDriveOption = "--no-virtual-drive";
constexpr std::string_view kYesOption = "--yes";

CliOption VirtualDriveOption() {
  return {kVirtualDriveOption,
          "DIR",
          "add an emulated CD recorder whose disc lives in DIR (repeatable);\n"
          "a missing DIR is created holding a blank 80-minute CD-R",
          false,
          true,
          {}};
}

CliOption NoVirtualDriveOption() {
  return {kNoVirtualDriveOption,
          "",
          "without a real drive, do not add the built-in virtual CD-R\n"
          "(as the stored setting BuiltInVirtualDrive=0 does)",
          false,
          false,
          {}};
}

CliOption VersionOption() {
  return {kVersionOption, "", "the program's version", false, false, {}};
}

std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted.append(text).append("'");
  return quoted;
}

using Action = ParsedCommandLine::Action;

// Good for one Run, which moves result_ out. next_ is the index of the first word not yet read;
// Option and Command advance it themselves when they take a value or a second command word. args_
// is a copy because HelpTopic overwrites it, while commands_ is a reference to the caller's table.
class Parser {
 public:
  // Without `implicit`, the first word that is not an option names the command (or "help");
  // with it, there is no command word and every such word is a positional of `implicit`.
  Parser(const std::vector<std::string>& args, const std::vector<CliCommand>& commands,
         std::vector<CliOption> globalOptions, const CliCommand* implicit = nullptr)
      : args_(args), commands_(commands), globalOptions_(std::move(globalOptions)) {
    result_.command = implicit;
  }

  ParsedCommandLine Run() {
    bool optionsEnded = false;
    while (next_ < args_.size() && result_.error.empty()) {
      const std::string& arg = args_[next_++];
      // The first "--" is dropped. After it a word that begins with a dash, even another "--", is
      // treated as a plain word.
      if (!optionsEnded && arg == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
        // A lone "-" is too short to get here and counts as a plain word.
        Option(arg);
      } else if (!result_.command && !helpCommand_) {
        Command(arg);
      } else {
        result_.args.positionals.push_back(arg);
      }
    }
    // An error beats help and version: "toc --bogus --help" reports the unknown option.
    if (!result_.error.empty()) return Fail();
    if (helpCommand_) return HelpTopic();
    if (wantVersion_) return Done(Action::kVersion);
    // "vdisc --help" ends as kHelp with group "vdisc"; "vdisc" alone fails with the text Match
    // prepared in groupError_.
    if (!group_.empty() && !result_.command) {
      if (!wantHelp_) return Fail(groupError_);
      result_.group = group_;
    }
    if (wantHelp_) return Done(Action::kHelp);
    if (!result_.command) return Fail("no command given");
    // Limits are tested after help has been ruled out, so that "toc --help" works without the
    // required --drive.
    Check();
    if (!result_.error.empty()) return Fail();
    return Done(Action::kRun);
  }

 private:
  ParsedCommandLine Done(Action action) {
    result_.action = action;
    // result_ is a member, so a plain return would copy it.
    return std::move(result_);
  }

  ParsedCommandLine Fail(std::string_view error = {}) {
    // An empty argument keeps the error already stored. HelpTopic relies on this, since a failed
    // Match fills either groupError_ or result_.error.
    if (!error.empty()) result_.error = error;
    return Done(Action::kError);
  }

  void SetError(std::string error) {
    if (result_.error.empty()) result_.error = std::move(error);
  }

  // The command whose words start at `first`; sets how many words it took.
  const CliCommand* Match(std::string_view first, size_t& taken) {
    bool grouped = false;
    std::vector<std::string_view> seconds;
    for (const CliCommand& command : commands_) {
      const std::vector<std::string_view> words = SplitWords(command.name);
      if (words.empty() || words[0] != first) continue;
      if (words.size() == 1) {
        taken = 1;
        return &command;
      }
      // The group exists but this entry's second word may differ, so the search goes on; the
      // second words are collected for the error text.
      grouped = true;
      seconds.push_back(words[1]);
      // Peeks at the next word without consuming it; the caller acts on `taken`.
      if (next_ < args_.size() && args_[next_] == words[1]) {
        taken = 2;
        return &command;
      }
    }
    if (grouped && (next_ >= args_.size() || args_[next_].starts_with("-"))) {
      // "vdisc" alone, or before an option: --help asks for the group's usage, anything else
      // lacks the second word (said once the options are read).
      std::string list;
      for (std::string_view second : seconds) {
        list += list.empty() ? "" : ", ";
        list += second;
      }
      group_ = first;
      groupError_ = "command " + Quoted(first) + " needs one of: " + list;
    } else if (grouped) {
      // Here a next word exists and is no option, so both are quoted together: "vdisc foo" gives
      // unknown command 'vdisc foo'.
      SetError("unknown command " + Quoted(std::string(first) + " " + args_[next_]));
    } else {
      SetError("unknown command " + Quoted(first));
    }
    return nullptr;
  }

  void Command(const std::string& word) {
    if (word == kHelpCommand) {
      // With this flag set, Run no longer calls Command, so "help vdisc blank" leaves "vdisc" and
      // "blank" in the positionals for HelpTopic.
      helpCommand_ = true;
      return;
    }
    size_t taken = 0;
    result_.command = Match(word, taken);
    if (taken == 2) ++next_;
  }

  // Global options are searched first, so a command's option of the same name would never be
  // found. Until the command word has been read its own options are unknown: "--drive 00:01 toc"
  // fails, "toc --drive 00:01" does not.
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
    // The "=" form is recognised for names with two dashes; "-x=3" is looked up whole, as one
    // name.
    const bool attached = arg.starts_with("--") && eq != std::string::npos;
    const std::string name = attached ? arg.substr(0, eq) : arg;
    bool global = false;
    const CliOption* option = FindOption(name, global);
    if (!option) {
      // The program without command words has no name to add.
      const bool named = result_.command && !result_.command->name.empty();
      SetError("unknown option " + Quoted(name) +
               (named ? " for " + Quoted(result_.command->name) : std::string()));
      return;
    }
    std::string value;
    if (option->valueName.empty()) {
      if (attached) return SetError("option " + Quoted(name) + " takes no value");
    } else if (attached) {
      value = arg.substr(eq + 1);
    } else if (next_ < args_.size() && !args_[next_].starts_with("--")) {
      // A next word that begins with "--" is not taken, so "--tracks --legacy" leaves the value
      // empty and fails below. A single dash is accepted. A value that itself begins with "--" has
      // to be attached with "=".
      value = args_[next_++];
    }
    // Also refuses an attached but empty value, as in "--tracks=".
    if (!option->valueName.empty() && value.empty()) {
      return SetError("option " + Quoted(name) + " needs a value (" +
                      std::string(option->valueName) + ")");
    }
    if (!option->choices.empty() &&
        std::find(option->choices.begin(), option->choices.end(), value) == option->choices.end()) {
      return SetError("option " + Quoted(name) + " does not take " + Quoted(value));
    }
    // Global options leave here, before the duplicate test, so --virtual-drive can append one
    // folder per use.
    if (global) return Global(name, std::move(value));
    std::vector<std::string>& values = result_.args.options[name];
    // Flags may be repeated and add one empty value each time; an option with a value may be
    // repeated if its table entry says so.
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
    } else if (name == kNoVirtualDriveOption) {
      result_.globals.noVirtualDrive = true;
    }
  }

  // Reads the words after "help" as a command name by running Match a second time over them.
  // "help" and "help help" ask for the whole list, "help vdisc" for the group, and "help toc
  // extra" fails on words[1], as Match took one word.
  ParsedCommandLine HelpTopic() {
    const std::vector<std::string>& words = result_.args.positionals;
    if (words.empty() || (words.size() == 1 && words[0] == kHelpCommand)) {
      return Done(Action::kHelp);
    }
    // Match looks for the second command word at next_, which must therefore be the word after
    // words[0].
    next_ = 1;
    args_ = words;
    size_t taken = 0;
    result_.command = Match(words[0], taken);
    if (!result_.command && !group_.empty() && words.size() == 1) {
      result_.group = group_;
      return Done(Action::kHelp);
    }
    if (!result_.command) return Fail(groupError_);
    if (words.size() > taken) return Fail("unexpected argument " + Quoted(words[taken]));
    return Done(Action::kHelp);
  }

  void Check() {
    const CliCommand& command = *result_.command;
    const auto count = static_cast<int>(result_.args.positionals.size());
    if (count < command.minPositionals) {
      return SetError(Quoted(command.name) + " needs more arguments");
    }
    if (command.maxPositionals >= 0 && count > command.maxPositionals) {
      // The limit is also the index of the first surplus word: with a limit of 1 and two words,
      // positionals[1] is named. A negative limit was excluded above and never becomes an index.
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
  // The first word of a command group named without its second word, and what it lacks.
  std::string group_;
  std::string groupError_;
  ParsedCommandLine result_;
};

}  // namespace

bool CliArguments::Has(std::string_view option) const {
  return options.contains(option);
}

// A flag that was given yields an empty string here, not nullopt; Has is the plainer test for
// flags.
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

std::vector<CliOption> CliGlobalOptions() {
  return {
      VirtualDriveOption(),
      NoVirtualDriveOption(),
      {kYesOption, "", "answer Yes to every question", false, false, {}},
      {kHelpOption, "", "this text; after a command, that command's usage", false, false, {}},
      VersionOption(),
  };
}

std::vector<CliOption> DesktopOptions() {
  return {
      VirtualDriveOption(),
      NoVirtualDriveOption(),
      {kHelpOption, "", "this text", false, false, {}},
      VersionOption(),
  };
}

// Scans the raw words without Parser, whose option table for the desktop program lacks --help and
// --version and would refuse them. The first of the two to appear decides the answer.
std::optional<int> AnswerDesktopInfoRequest(int argc, const char* const* argv, std::ostream& out) {
  for (int i = 1; i < argc && argv[i]; ++i) {
    const std::string_view word = argv[i];
    if (word == "--") break;
    if (word == kHelpOption) {
      PrintDesktopHelp(out);
    } else if (word == kVersionOption) {
      out << kDesktopName << ' ' << KL_VERSION_TEXT << '\n';
    } else {
      continue;
    }
    out << std::flush;
    return kExitOk;
  }
  return std::nullopt;
}

ParsedCommandLine ParseCliCommandLine(const std::vector<std::string>& args,
                                      const std::vector<CliCommand>& commands) {
  return Parser(args, commands, CliGlobalOptions()).Run();
}

// There is no command word here, so a local CliCommand with an empty name and room for one
// positional serves as the implicit command; a second file becomes an "unexpected argument" error.
// parsed.command points at that local, so it must not leave this function. After an error the
// globals and file may be partly filled, so `error` has to be looked at first.
DesktopArguments ParseDesktopCommandLine(const std::vector<std::string>& args) {
  CliCommand desktop;
  desktop.maxPositionals = 1;
  const std::vector<CliCommand> noCommands;
  ParsedCommandLine parsed =
      Parser(args, noCommands, {VirtualDriveOption(), NoVirtualDriveOption()}, &desktop).Run();
  DesktopArguments result;
  result.globals = std::move(parsed.globals);
  if (!parsed.args.positionals.empty()) result.file = std::move(parsed.args.positionals.front());
  result.error = std::move(parsed.error);
  return result;
}

}  // namespace kl
