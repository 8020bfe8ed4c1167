// Running the independent programs that read what this program writes (cdrdao, cuetools,
// libcdio's cd-info, isoinfo, sox): their output, or nothing when they cannot run.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace kl::test {

// What a shell command printed on its standard output; nothing when it could not be run or
// ended with a failure.
inline std::optional<std::string> Capture(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  if (pclose(pipe) != 0) return std::nullopt;
  return text;
}

inline bool Installed(const std::string& tool) {
  return Capture("command -v " + tool + " >/dev/null 2>&1 && echo yes").has_value();
}

// A path quoted for the shell.
inline std::string ShellQuoted(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace kl::test
