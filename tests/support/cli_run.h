// Runs kestralune-cli's commands in-process and keeps what they printed.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/interrupt.h"

namespace kl::test {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

inline Outcome RunCommand(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"kestralune-cli"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  outcome.status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Ctrl-C as a terminal sends it, to the whole process; returns once the command line's flag
// shows it (false if it never does). Needs InstallInterruptHandler first.
inline bool PressCtrlC() {
  if (kill(getpid(), SIGINT) != 0) return false;
  for (int i = 0; i < 500 && !InterruptFlag().load(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return InterruptFlag().load();
}

}  // namespace kl::test
