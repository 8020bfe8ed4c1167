// The real kestralune-cli (KL_CLI) in a child process that runs beside the test: the test acts
// while it runs, then waits for its end. What it printed goes to files in a folder the test
// gives. A child still running when the object goes is killed, so that no test leaves one.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kl::test {

class BackgroundCli {
 public:
  BackgroundCli(const std::vector<std::string>& args, const std::filesystem::path& scratch)
      : outPath_(scratch / "background.out"), errPath_(scratch / "background.err") {
    const char* cli = std::getenv("KL_CLI");
    if (cli == nullptr) return;
    std::vector<std::string> argv{cli};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, cli, &actions, nullptr, pointers.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~BackgroundCli() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  BackgroundCli(const BackgroundCli&) = delete;
  BackgroundCli& operator=(const BackgroundCli&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // Whether the child has ended (collecting its status when it has).
  bool Ended() {
    if (pid_ <= 0 || ended_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) Collect(status);
    return ended_;
  }

  // Waits until `ready` holds or the child ends, whichever comes first; the deadline only
  // keeps a broken test from hanging. True when `ready` holds.
  template <typename Ready>
  bool WaitFor(Ready ready, std::chrono::seconds deadline = std::chrono::seconds(300)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      if (Ended()) return ready();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The exit status once the child has ended (-1 when it did not exit by itself).
  int Wait(std::chrono::seconds deadline = std::chrono::seconds(300)) {
    WaitFor([] { return false; }, deadline);
    if (!Ended()) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      Collect(status);
    }
    return exitStatus_;
  }

  std::string Out() const { return Read(outPath_); }
  std::string Err() const { return Read(errPath_); }

 private:
  void Collect(int status) {
    ended_ = true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path outPath_;
  std::filesystem::path errPath_;
  pid_t pid_ = -1;
  bool ended_ = false;
  int exitStatus_ = -1;
};

}  // namespace kl::test
