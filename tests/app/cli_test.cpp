/*
 * Exercises the command line parser at two depths: in process, where argument lists go through
 * RunWith or RunRegistered, and as a spawned program through RunBinary. All three hand back an
 * Outcome, so a test compares exit status, stdout text and stderr text in the same way.
 * CliParserTest supplies its own command table, whose handlers copy what the parser gave them into
 * the fixture for the test to inspect afterwards. The interrupt tests work on process-wide state,
 * so they clear it before they install the handler.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/cli/cli.h"
#include "app/cli/interrupt.h"
#include "support/cli_run.h"

// POSIX leaves it to the program to declare environ. RunBinary passes it on so that the child
// inherits this process's environment.
extern char** environ;

namespace kl {
namespace {

using test::Outcome;

// The command table is a parameter, which lets a test run the parser on made-up commands. Both
// streams are strings local to the call, so no output carries over from one run to the next.
Outcome RunWith(const std::vector<std::string>& args, const std::vector<CliCommand>& commands) {
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  outcome.status = RunCli(args, commands, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

Outcome RunRegistered(const std::vector<std::string>& args) {
  return test::RunCommand(args);
}

// Adds 1 for each newline, so text after the last newline is not counted: "a\nb" gives 1 and an
// empty string gives 0.
size_t LineCount(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

TEST(Cli, HelpListsTheCommandsThatExistAndTheGlobalOptions) {
  // Four ways to ask for the general help. The third puts a global option before --help, and the
  // last asks for help on help itself, which has to print the same list of commands.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"help"},
        std::vector<std::string>{"--yes", "--help"}, std::vector<std::string>{"help", "help"}}) {
    SCOPED_TRACE(args.front());
    const Outcome outcome = RunRegistered(args);
    EXPECT_EQ(outcome.status, kExitOk);
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(outcome.out.find("Usage: kestralune-cli"), std::string::npos);
    // The search text starts with a newline and two spaces to pin the match to the start of a row;
    // a mention of the same words inside a sentence would not satisfy it.
    EXPECT_NE(outcome.out.find("\nCommands:\n  help [COMMAND]"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\n  --virtual-drive DIR "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("\n  --yes "), std::string::npos) << outcome.out;
    // Only what is registered is offered.
    for (const CliCommand& command : RegisteredCommands()) {
      EXPECT_NE(outcome.out.find("\n  " + std::string(command.name)), std::string::npos);
    }
    if (RegisteredCommands().empty()) {
      EXPECT_EQ(outcome.out.find("burn"), std::string::npos);
    }
  }
}

TEST(Cli, Version) {
  const Outcome outcome = RunRegistered({"--version"});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_EQ(outcome.out, "kestralune-cli 1.02\n");
}

TEST(Cli, UsageErrorsExitWithTwoAndOneLineOnStderr) {
  // Messages are compared whole, final newline included, so a second line on stderr would fail the
  // case. Three cases fix what counts as a missing value: nothing follows the option, another
  // option follows it ("--virtual-drive --yes"), or the text after "=" is empty. The last case
  // shows that an unknown command is reported even when --help comes after it.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"foo"}, "kestralune-cli: unknown command 'foo' (see --help)\n"},
      {{}, "kestralune-cli: no command given (see --help)\n"},
      {{"--bogus"}, "kestralune-cli: unknown option '--bogus' (see --help)\n"},
      {{"-x", "help"}, "kestralune-cli: unknown option '-x' (see --help)\n"},
      {{"--virtual-drive"},
       "kestralune-cli: option '--virtual-drive' needs a value (DIR) (see --help)\n"},
      {{"--virtual-drive", "--yes", "help"},
       "kestralune-cli: option '--virtual-drive' needs a value (DIR) (see --help)\n"},
      {{"--virtual-drive="},
       "kestralune-cli: option '--virtual-drive' needs a value (DIR) (see --help)\n"},
      {{"--yes=please", "help"}, "kestralune-cli: option '--yes' takes no value (see --help)\n"},
      {{"help", "foo"}, "kestralune-cli: unknown command 'foo' (see --help)\n"},
      {{"foo", "--help"}, "kestralune-cli: unknown command 'foo' (see --help)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome outcome = RunRegistered(c.args);
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.err, c.message);
    EXPECT_EQ(outcome.out, "");
  }
}

// Commands standing in for the real ones, to drive the parser through every kind of option.
class CliParserTest : public ::testing::Test {
 protected:
  // The handlers capture this and write into the fixture, so the commands must not be run after
  // the fixture is gone. GoogleTest builds a new fixture for each test, so captured values do not
  // leak between tests.
  CliParserTest() {
    CliCommand copy;
    copy.name = "copy-tracks";
    copy.usage = "--drive DRIVE --output NAME [--tracks LIST] [--audio wav|pcm]";
    copy.summary = "copy tracks to files";
    // The first flag makes an option required and the second lets it be repeated: leaving out
    // --drive is an error, as is giving it twice, while --tracks may be absent or come several
    // times. An empty value name, as with --test, means the option takes no value. The final list
    // holds the accepted values; when it is empty, as for --drive, the value is free text.
    copy.options = {{"--drive", "DRIVE", "the drive", true, false, {}},
                    {"--output", "NAME", "the file name", true, false, {}},
                    {"--tracks", "LIST", "track numbers", false, true, {}},
                    {"--audio", "wav|pcm", "audio format", false, false, {"wav", "pcm"}},
                    {"--test", "", "a flag", false, false, {}}};
    copy.run = [this](const CliContext& context) {
      globals = context.globals;
      args = context.args;
      context.out << "copied\n";
      return status;
    };
    // What the other commands do: keep their arguments and end with the chosen status.
    const auto keepArguments = [this](const CliContext& context) {
      args = context.args;
      return status;
    };
    CliCommand verify;
    verify.name = "verify";
    verify.usage = "INPUT...";
    verify.summary = "image verification log";
    verify.minPositionals = 1;
    // -1 sets no upper limit, in keeping with "INPUT..." in the usage.
    verify.maxPositionals = -1;
    verify.run = keepArguments;
    CliCommand blank;
    // A space in the name makes a two-word command, given as two separate arguments: "vdisc",
    // "blank". Commands with the same first word form a group.
    blank.name = "vdisc blank";
    blank.usage = "DIR";
    blank.summary = "put a blank CD-R into a virtual drive";
    blank.minPositionals = 1;
    blank.maxPositionals = 1;
    blank.run = keepArguments;
    // Starts as a copy of blank, so it shares the handler that keeps the arguments; the limits are
    // then raised from one positional to exactly two.
    CliCommand insert = blank;
    insert.name = "vdisc insert";
    insert.usage = "DIR IMAGE";
    insert.minPositionals = 2;
    insert.maxPositionals = 2;
    // The order matters to ACommandThatThrowsFailsWithOneLine, which replaces the handler of
    // commands[1], verify.
    commands = {copy, verify, blank, insert};
  }

  std::vector<CliCommand> commands;
  // Read when a handler runs, not when the table is built, so a test may change it in its body
  // before calling RunWith.
  int status = kExitOk;
  GlobalOptions globals;
  // Overwritten by each handler that runs. When parsing fails no handler runs, and the values of
  // the previous run stay here.
  CliArguments args;
};

TEST_F(CliParserTest, HandsOptionsGlobalsAndPositionalsToTheCommand) {
  // A value other than the default kExitOk, so the check below can tell a status passed on from
  // the command from one the parser chose itself.
  status = kExitFailed;
  const Outcome outcome =
      RunWith({"--virtual-drive", "/discs/a", "copy-tracks", "--drive", "00:01", "--output=out put",
               "--tracks", "1,2", "--virtual-drive=/discs/b", "--tracks", "5", "--test", "--yes",
               "--audio", "pcm"},
              commands);
  EXPECT_EQ(outcome.status, kExitFailed) << "the command's own status is the exit status";
  EXPECT_EQ(outcome.out, "copied\n");
  // One drive is given before the command name and one after it, in the two spellings; both are
  // collected in the order given.
  EXPECT_EQ(globals.virtualDrives, (std::vector<std::string>{"/discs/a", "/discs/b"}));
  EXPECT_TRUE(globals.yes);
  EXPECT_EQ(args.Value("--drive"), "00:01");
  EXPECT_EQ(args.Value("--output"), "out put");
  // Values of a repeated option are kept apart and unsplit: "1,2" then "5" gives two entries, not
  // three track numbers.
  EXPECT_EQ(args.Values("--tracks"), (std::vector<std::string>{"1,2", "5"}));
  EXPECT_EQ(args.Value("--audio"), "pcm");
  EXPECT_TRUE(args.Has("--test"));
  EXPECT_FALSE(args.Has("--missing"));
  // An option that was not given yields nullopt, which keeps it distinct from one with a value.
  EXPECT_EQ(args.Value("--missing"), std::nullopt);
  EXPECT_TRUE(args.positionals.empty());
}

TEST_F(CliParserTest, PositionalsAndTwoWordCommands) {
  // "--" ends the options and is itself dropped, so "--odd name.bin" arrives as a positional
  // despite its dashes.
  EXPECT_EQ(RunWith({"verify", "a.cue", "--", "--odd name.bin"}, commands).status, kExitOk);
  EXPECT_EQ(args.positionals, (std::vector<std::string>{"a.cue", "--odd name.bin"}));
  EXPECT_EQ(RunWith({"vdisc", "insert", "dir", "disc.cue"}, commands).status, kExitOk);
  EXPECT_EQ(args.positionals, (std::vector<std::string>{"dir", "disc.cue"}));
  EXPECT_EQ(RunWith({"vdisc", "blank", "dir"}, commands).status, kExitOk);
  EXPECT_EQ(args.positionals, (std::vector<std::string>{"dir"}));
}

TEST_F(CliParserTest, CommandUsageErrors) {
  // Only the middle of each message is listed; the program name and the "(see --help)" ending are
  // added in the loop. "--tracks" before "verify" is rejected because only global options may
  // stand ahead of the command name. For "vdisc eject" the message names both words, while "vdisc"
  // alone lists the second words that would complete it.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"copy-tracks", "--output", "x"}, "'copy-tracks' needs option '--drive'"},
      {{"copy-tracks", "--drive", "0:1", "--output", "x", "--audio", "mp3"},
       "option '--audio' does not take 'mp3'"},
      {{"copy-tracks", "--drive", "0:1", "--drive", "0:2", "--output", "x"},
       "option '--drive' given more than once"},
      {{"copy-tracks", "--drive", "0:1", "--output"}, "option '--output' needs a value (NAME)"},
      {{"copy-tracks", "--drive", "0:1", "--output", "x", "--sector", "3"},
       "unknown option '--sector' for 'copy-tracks'"},
      {{"copy-tracks", "--drive", "0:1", "--output", "x", "stray"}, "unexpected argument 'stray'"},
      {{"--tracks", "1", "verify", "a.cue"}, "unknown option '--tracks'"},
      {{"verify"}, "'verify' needs more arguments"},
      {{"vdisc"}, "command 'vdisc' needs one of: blank, insert"},
      {{"vdisc", "eject", "dir"}, "unknown command 'vdisc eject'"},
      {{"vdisc", "blank", "a", "b"}, "unexpected argument 'b'"},
      {{"help", "verify", "extra"}, "unexpected argument 'extra'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome outcome = RunWith(c.args, commands);
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.err, "kestralune-cli: " + std::string(c.message) + " (see --help)\n");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(CliParserTest, HelpShowsEachRegisteredCommandAndEachCommandsUsage) {
  Outcome outcome = RunWith({"--help"}, commands);
  EXPECT_EQ(outcome.status, kExitOk);
  // The copy-tracks entry ends in a newline, so nothing may follow that long usage on its row.
  for (const char* line :
       {"\n  help [COMMAND]", "\n  verify INPUT...", "\n  vdisc blank DIR",
        "\n  vdisc insert DIR IMAGE",
        "\n  copy-tracks --drive DRIVE --output NAME [--tracks LIST] [--audio wav|pcm]\n"}) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line << "\n" << outcome.out;
  }
  // A command's --help wins over its missing arguments; "help COMMAND" says the same.
  outcome = RunWith({"copy-tracks", "--help"}, commands);
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_TRUE(outcome.out.starts_with(
      "Usage: kestralune-cli [GLOBAL OPTIONS] copy-tracks --drive DRIVE --output NAME"))
      << outcome.out;
  EXPECT_NE(outcome.out.find("\n  --audio wav|pcm"), std::string::npos);
  EXPECT_EQ(RunWith({"help", "copy-tracks"}, commands).out, outcome.out);
  EXPECT_EQ(RunWith({"help", "vdisc", "blank"}, commands).status, kExitOk);
}

// Every command of the program's own table, asked for its usage as users ask: "WORDS --help",
// "--help WORDS" and "help WORDS" all print it; the first word of a group ("vdisc") lists the
// group's commands the same three ways.
TEST(CliHelp, EveryCommandAndGroupOfTheTableAnswersHelp) {
  // Maps the first word of a two-word command to the full names that share it, for example "vdisc"
  // to "vdisc blank" and "vdisc insert". One-word commands are left out.
  std::map<std::string, std::vector<std::string>> groups;
  for (const CliCommand& command : RegisteredCommands()) {
    const std::string name(command.name);
    std::vector<std::string> words;
    std::istringstream split(name);
    for (std::string word; split >> word;) words.push_back(word);
    if (words.size() == 2) groups[words[0]].push_back(name);
    const std::string usage = "Usage: kestralune-cli [GLOBAL OPTIONS] " + name;
    // For "vdisc blank" the three argument lists become "vdisc blank --help", "--help vdisc blank"
    // and "help vdisc blank".
    std::vector<std::string> after = words;
    after.push_back("--help");
    std::vector<std::string> before = words;
    before.insert(before.begin(), "--help");
    std::vector<std::string> asked = words;
    asked.insert(asked.begin(), "help");
    for (const std::vector<std::string>& args : {after, before, asked}) {
      const Outcome outcome = RunRegistered(args);
      EXPECT_EQ(outcome.status, kExitOk) << name << ": " << outcome.err;
      EXPECT_TRUE(outcome.out.starts_with(usage)) << name << ":\n" << outcome.out;
      EXPECT_EQ(outcome.err, "") << name;
    }
  }
  // Without a group the loop below would check nothing and still pass, so the test stops here if
  // "vdisc" is absent.
  ASSERT_TRUE(groups.contains("vdisc"));
  for (const auto& [group, members] : groups) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {group, "--help"}, {"--help", group}, {"help", group}}) {
      const Outcome outcome = RunRegistered(args);
      EXPECT_EQ(outcome.status, kExitOk) << group << ": " << outcome.err;
      EXPECT_TRUE(outcome.out.starts_with("Usage: kestralune-cli [GLOBAL OPTIONS] " + group))
          << outcome.out;
      for (const std::string& member : members) {
        // The space after the name makes the match end at a whole word, so a longer name with the
        // same beginning does not count.
        EXPECT_NE(outcome.out.find("\n  " + member + " "), std::string::npos)
            << member << " missing from:\n"
            << outcome.out;
      }
    }
    // Without --help the group's word alone is still a usage error.
    EXPECT_EQ(RunRegistered({group}).status, kExitUsage);
  }
}

TEST_F(CliParserTest, ACommandThatThrowsFailsWithOneLine) {
  // The return type is spelled out because a body that only throws would otherwise be deduced as
  // void, which does not fit a handler that returns a status. The exception must end inside
  // RunCli, with its text as the single line on stderr.
  commands[1].run = [](const CliContext&) -> int { throw std::runtime_error("out of memory"); };
  const Outcome outcome = RunWith({"verify", "a.cue"}, commands);
  EXPECT_EQ(outcome.status, kExitFailed);
  EXPECT_EQ(outcome.err, "kestralune-cli: out of memory\n");
}

TEST(CliInterrupt, CtrlCRaisesTheFlagThatCommandsSee) {
  ClearInterrupt();
  InstallInterruptHandler();
  // Starts as true so that the first EXPECT_FALSE also proves the command ran and stored the
  // lowered flag.
  bool seen = true;
  CliCommand wait;
  wait.name = "wait";
  wait.run = [&seen](const CliContext& context) {
    seen = context.interrupted.load();
    return seen ? kExitCancelled : kExitOk;
  };
  EXPECT_EQ(RunWith({"wait"}, {wait}).status, kExitOk);
  EXPECT_FALSE(seen);
  ASSERT_TRUE(test::PressCtrlC());
  EXPECT_EQ(RunWith({"wait"}, {wait}).status, kExitCancelled);
  // The flag outlives this test, so it is lowered again for whatever runs next in the same
  // process.
  ClearInterrupt();
}

// The first Ctrl-C asks the operation to stop; a second one ends the program at once, for an
// operation that does not stop.
TEST(CliInterruptDeathTest, ASecondCtrlCEndsTheProgram) {
  // In this style the child starts the test binary afresh and runs only up to the death test,
  // instead of continuing from a bare fork that may have inherited state from other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The statement runs in the child. If the first Ctrl-C does not register, exit code 1 fails the
  // expectation at once. Otherwise the second SIGINT has to kill the process: the endless pause
  // plays the operation that never stops, and KilledBySignal accepts death by that signal only,
  // not a normal exit.
  EXPECT_EXIT(
      {
        ClearInterrupt();
        InstallInterruptHandler();
        if (!test::PressCtrlC()) std::exit(1);
        kill(getpid(), SIGINT);
        for (;;) pause();
      },
      ::testing::KilledBySignal(SIGINT), "");
}

// The real program, for its exit status and streams.
Outcome RunBinary(const std::vector<std::string>& args) {
  Outcome outcome;
  // KL_CLI holds the path of the program to run. Without it, or when the spawn fails, the caller
  // gets an Outcome as default-constructed.
  const char* cli = std::getenv("KL_CLI");
  if (!cli) return outcome;
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  // The process id keeps test processes that run side by side from sharing files. Calls within one
  // process reuse the names, which works because each call waits for its child and removes the
  // files after reading them.
  const std::string outPath = (dir / ("kl-cli-out-" + std::to_string(::getpid()))).string();
  const std::string errPath = (dir / ("kl-cli-err-" + std::to_string(::getpid()))).string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 go to files rather than pipes, so the child cannot block on a full pipe
  // while the parent sits in waitpid.
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The first entry is the program path, as argv[0]. The pointers borrow from cli and args, which
  // outlive the spawn call; the casts are there only because the argv type lacks const.
  std::vector<char*> argv{const_cast<char*>(cli)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  // posix_spawn finds the end of the argument list by this null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, cli, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return outcome;
  int wstatus = 0;
  // The status is taken only from a normal exit. A child killed by a signal leaves the default in
  // place.
  if (::waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    outcome.status = WEXITSTATUS(wstatus);
  }
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    // Copying an empty file sets the fail bit on text, but str() still returns an empty string,
    // which is what a silent stream should give.
    text << in.rdbuf();
    std::filesystem::remove(path);
    return text.str();
  };
  outcome.out = slurp(outPath);
  outcome.err = slurp(errPath);
  return outcome;
}

TEST(CliBinary, ExitStatusAndStreams) {
  // Skips instead of failing, so the suite can run where the path of the program has not been
  // provided.
  if (!std::getenv("KL_CLI")) GTEST_SKIP() << "KL_CLI is not set";
  Outcome outcome = RunBinary({"--help"});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_NE(outcome.out.find("Commands:"), std::string::npos);
  EXPECT_EQ(outcome.err, "");

  outcome = RunBinary({"--version"});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_EQ(outcome.out, "kestralune-cli 1.02\n");

  // The unknown command must be reported although a valid global option follows it, with stdout
  // left empty.
  outcome = RunBinary({"frobnicate", "--yes"});
  EXPECT_EQ(outcome.status, kExitUsage);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(LineCount(outcome.err), 1u);
  EXPECT_EQ(outcome.err, "kestralune-cli: unknown command 'frobnicate' (see --help)\n");
}

}  // namespace
}  // namespace kl
