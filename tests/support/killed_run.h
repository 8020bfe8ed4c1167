// Runs the real kestralune-cli in a child process and kills it with SIGKILL at an exact point:
// when its files have grown to a size. The child may write no more than `limitBytes` into any
// one file; the write that crosses it raises SIGXFSZ, which stops the child under ptrace (its
// threads included) with nothing run after it, and the test then kills the stopped child as a
// crash or `kill -9` would. Without ptrace the signal's own default action ends the child at the
// same point, just as abruptly. No timing is involved either way.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kl::test {

enum class KilledRun {
  kKilledAtLimit,  // stopped at the limit and killed there
  kEnded,          // ended by itself before writing that much (or could not be started)
};

inline KilledRun RunCliUntilFileLimit(const std::vector<std::string>& args, rlim_t limitBytes) {
  const char* cli = std::getenv("KL_CLI");
  if (cli == nullptr) return KilledRun::kEnded;
  std::vector<char*> argv{const_cast<char*>(cli)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return KilledRun::kEnded;
  if (child == 0) {
    // Only calls that are safe after fork until exec.
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    const rlimit limit{limitBytes, limitBytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execv(cli, argv.data());
    _exit(127);
  }
  KilledRun result = KilledRun::kEnded;
  bool traced = false;
  for (;;) {
    int status = 0;
    const pid_t tid = waitpid(-1, &status, __WALL);
    if (tid < 0) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (tid != child) continue;
      if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) result = KilledRun::kKilledAtLimit;
      break;
    }
    if (!WIFSTOPPED(status)) continue;
    const int signal = WSTOPSIG(status);
    if (!traced) {
      // The stop at exec: from here on every thread the program starts is traced as well.
      traced = true;
      ptrace(PTRACE_SETOPTIONS, child, nullptr,
             reinterpret_cast<void*>(PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL));
      ptrace(PTRACE_CONT, tid, nullptr, nullptr);
      continue;
    }
    if (signal == SIGXFSZ) {
      kill(child, SIGKILL);
      result = KilledRun::kKilledAtLimit;
      continue;
    }
    // A new thread's first stop, a clone event, or another signal, which goes on to the child.
    const bool passOn = (status >> 16) == 0 && signal != SIGSTOP && signal != SIGTRAP;
    ptrace(PTRACE_CONT, tid, nullptr,
           reinterpret_cast<void*>(static_cast<long>(passOn ? signal : 0)));
  }
  return result;
}

}  // namespace kl::test
