// Times a command without the shell in between: runs it RUNS times, its standard output into
// OUTPUT (emptied each run) and its standard error into /dev/null, and prints the best run's
// wall-clock seconds and that run's user + system CPU seconds. Exits 1 when a run fails.
//
//   best_time_tool RUNS OUTPUT COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: best_time_tool RUNS OUTPUT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  double bestWall = -1;
  double bestCpu = 0;
  for (int run = 0; run < runs; ++run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int error = posix_spawn(&child, argv[3], &actions, nullptr, argv + 3, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      std::fprintf(stderr, "best_time_tool: cannot start %s\n", argv[3]);
      return 1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return 1;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "best_time_tool: %s failed (status %d)\n", argv[3], status);
      return 1;
    }
    if (bestWall < 0 || wall < bestWall) {
      bestWall = wall;
      bestCpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
  }
  std::printf("%.6f %.6f\n", bestWall, bestCpu);
  return 0;
}
