/*
 * Builds a bash completion script as one string out of the command table, so the script offers
 * just what the table and the global options list. One pass over the table gathers three lookups:
 * the first words, the second words by first word, and the value completion by option name. The
 * rest prints them as `case` branches between fixed shell text. The shell function works out the
 * command typed so far, then tries an option's value, option names and command words in that
 * order, and falls back to files.
 */
#include "app/cli/bash_completion.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/cli/command_line.h"
#include "formats/text.h"

namespace kl {

namespace {

// Used both where the function is defined and in the `complete` line at the end; the two must
// agree or bash finds no function to call.
constexpr std::string_view kFunction = "_kestralune_cli";

// Joins with single spaces and quotes nothing, so a word holding a space or a shell character
// would change the script. An empty list gives an empty string.
std::string Words(const std::vector<std::string_view>& words) {
  std::string text;
  for (std::string_view word : words) {
    text += text.empty() ? "" : " ";
    text += word;
  }
  return text;
}

// What a value is completed with: its choices, folders, files, or nothing (a number, a list).
std::string ValueCompletion(const CliOption& option) {
  // Choices win over the value name: METHOD with dao, sao and tao gives `compgen -W "dao sao tao"
  // -- "$cur"`.
  if (!option.choices.empty()) return "compgen -W \"" + Words(option.choices) + "\" -- \"$cur\"";
  if (option.valueName == "DIR") return "compgen -d -- \"$cur\"";
  static const std::set<std::string_view> kPaths = {"FILE", "BASE", "NAME", "PATH"};
  if (kPaths.contains(option.valueName)) return "compgen -f -- \"$cur\"";
  // The empty string is still stored for the option, and the script then offers nothing for its
  // value.
  return {};
}

std::string OptionNames(const std::vector<CliOption>& options) {
  std::vector<std::string_view> names;
  for (const CliOption& option : options) names.push_back(option.name);
  return Words(names);
}

}  // namespace

std::string BashCompletionScript(const std::vector<CliCommand>& commands) {
  const std::vector<CliOption> globals = CliGlobalOptions();
  // First words in the order of --help, and the second words of the commands that have one.
  std::vector<std::string_view> firsts = {kHelpCommand};
  // Keyed by first word: a command named "a b" puts "b" under "a". A command of one word adds
  // nothing here.
  std::map<std::string_view, std::vector<std::string_view>> seconds;
  // Option name -> how its value is completed ("" for a value that is not completed); an option
  // without a value is not listed.
  std::map<std::string_view, std::string> values;
  for (const CliOption& option : globals) {
    if (!option.valueName.empty()) values[option.name] = ValueCompletion(option);
  }
  for (const CliCommand& command : commands) {
    const std::vector<std::string_view> words = SplitWords(command.name);
    if (words.empty()) continue;
    if (std::find(firsts.begin(), firsts.end(), words[0]) == firsts.end()) {
      firsts.push_back(words[0]);
    }
    if (words.size() > 1) seconds[words[0]].push_back(words[1]);
    for (const CliOption& option : command.options) {
      // `emplace` keeps an entry that is already there, so a global option, or the first command
      // to list a name, decides how that name's value is completed. The script looks values up by
      // option name alone, whatever the command.
      if (!option.valueName.empty()) values.emplace(option.name, ValueCompletion(option));
    }
  }

  // Joined with "|" this is one `case` pattern matching each option that takes a value; the loop
  // in the script needs it to skip those values.
  std::string valued;
  for (const auto& [name, how] : values) valued += (valued.empty() ? "" : "|") + std::string(name);

  std::string script =
      "# bash completion for kestralune-cli, made from its command table by the build.\n";
  script += std::string(kFunction) + "() {\n";
  script +=
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
      "  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  # bash splits \"--opt=VALUE\" at the '=' into three words.\n"
      "  if [[ $cur == = ]]; then\n"
      "    cur=\n"
      "  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
      "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
      "  fi\n"
      "  COMPREPLY=()\n"
      "  # The command so far: its words, skipping options and the values they take.\n"
      "  local command= ended= word i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    word=${COMP_WORDS[i]}\n"
      "    if [[ -z $ended && $word == -- ]]; then\n"
      "      ended=1\n"
      "    elif [[ -z $ended && $word == -* ]]; then\n"
      "      case $word in\n";
  // Steps over the value so that it isn't taken for the command. For "--speed 8" one step lands on
  // 8 and the loop moves on; "--speed=8" arrives as three words, so the '=' costs one step more.
  script += "        " + valued + ")\n";
  script +=
      "          [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))\n"
      "          ((i++)) ;;\n"
      "      esac\n"
      "    elif [[ -z $command ]]; then\n"
      "      command=$word\n"
      "    elif [[ $command != *\" \"* ]]; then\n"
      "      case $command in\n";
  // Only first words with second words get a branch. Other commands stay as they are, so a file
  // name after "burn" doesn't become part of the command.
  for (const auto& [first, list] : seconds) {
    script += "        " + std::string(first) + ") command=\"$command $word\" ;;\n";
  }
  script +=
      "      esac\n"
      "    fi\n"
      "  done\n"
      "  if [[ -z $ended ]]; then\n"
      "    case $prev in\n";
  for (const auto& [name, how] : values) {
    script += "      " + std::string(name) + ")\n";
    if (!how.empty()) script += "        COMPREPLY=($(" + how + "))\n";
    // Returns even when nothing was offered, otherwise a number would be completed with option
    // names or files.
    script += "        return ;;\n";
  }
  script +=
      "    esac\n"
      "    if [[ $cur == -* ]]; then\n"
      "      local options=\"" +
      OptionNames(globals) +
      "\"\n"
      "      case $command in\n";
  for (const CliCommand& command : commands) {
    // Such a command gets the global options only, as does a line with no command yet.
    if (command.options.empty()) continue;
    script += "        \"" + std::string(command.name) + "\") options+=\" " +
              OptionNames(command.options) + "\" ;;\n";
  }
  script +=
      "      esac\n"
      "      COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
      "      return\n"
      "    fi\n"
      "  fi\n"
      "  case $command in\n"
      "    \"\" | " +
      std::string(kHelpCommand) + ") COMPREPLY=($(compgen -W \"" + Words(firsts) +
      "\" -- \"$cur\")) ;;\n";
  // Reached while the command is still just its first word; once the second is joined on, the
  // pattern no longer matches and files are offered.
  for (const auto& [first, list] : seconds) {
    script += "    " + std::string(first) + ") COMPREPLY=($(compgen -W \"" + Words(list) +
              "\" -- \"$cur\")) ;;\n";
  }
  script +=
      "    *) COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
      "  esac\n"
      "}\n";
  // `-o filenames` has bash treat the results as file names, adding a slash to folders and quoting
  // special characters.
  script +=
      "complete -o filenames -F " + std::string(kFunction) + ' ' + std::string(kCliName) + '\n';
  return script;
}

}  // namespace kl
