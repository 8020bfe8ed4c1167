// Runs a program as a child process with an environment of its own and a deadline: what it
// printed, how it ended. A child still running at the deadline is killed (SIGKILL) and the run
// says so, so that a drive emulation that never answers fails the test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace kl::test {

struct ChildRun {
  bool started = false;
  bool timedOut = false;
  int exitStatus = -1;  // -1 unless the child exited by itself
  std::string out;
  std::string err;
};

// The environment of this process with `changes` applied: a value sets the variable, an empty
// value removes it.
inline std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : changes) {
    if (value.empty()) {
      variables.erase(name);
    } else {
      variables[name] = value;
    }
  }
  std::vector<std::string> environment;
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  return environment;
}

// Runs `argv` (argv[0] the program's path) with `environment`; its output goes through files in
// `scratch`, which must exist.
inline ChildRun RunChild(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         const std::filesystem::path& scratch, std::chrono::seconds deadline) {
  ChildRun run;
  const std::string outPath = (scratch / "child.out").string();
  const std::string errPath = (scratch / "child.err").string();
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  const int spawned = posix_spawn(&child, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  run.started = true;

  // Looked at every few milliseconds: a child of this process only, no signal handler needed.
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < end) {
    const pid_t got = waitpid(child, &status, WNOHANG);
    ended = got == child || (got < 0 && errno != EINTR);
    if (!ended) usleep(5000);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    run.timedOut = true;
  } else if (WIFEXITED(status)) {
    run.exitStatus = WEXITSTATUS(status);
  }
  std::ifstream out(outPath, std::ios::binary);
  run.out.assign(std::istreambuf_iterator<char>(out), {});
  std::ifstream err(errPath, std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), {});
  return run;
}

}  // namespace kl::test
