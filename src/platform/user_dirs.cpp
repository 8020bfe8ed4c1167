/*
 * Finds the user's data folder and shortens paths for display, reading the environment anew at
 * each call.
 */
#include "platform/user_dirs.h"

#include <cstdlib>

namespace kl {

std::filesystem::path UserDataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return data;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::filesystem::path(home) / ".local" / "share";
  return {};
}

std::string PathForDisplay(const std::filesystem::path& path) {
  const std::string whole = path.lexically_normal().string();
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return whole;
  std::string prefix = std::filesystem::path(home).lexically_normal().string();
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  // With "/" as home every absolute path would lie beneath it, so nothing is shortened.
  if (prefix == "/") return whole;
  if (whole == prefix) return "~";
  // The added slash keeps a home of /home/u from matching /home/u2/x.
  if (whole.compare(0, prefix.size() + 1, prefix + "/") == 0) {
    return "~/" + whole.substr(prefix.size() + 1);
  }
  return whole;
}

}  // namespace kl
