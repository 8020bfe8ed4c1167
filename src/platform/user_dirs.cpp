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

}  // namespace kl
