// An environment variable set (or unset) for one test, restored afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace kl::test {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied before Set, because setenv may overwrite the string getenv points to. `old_` stays
    // empty for a variable that was unset, so the destructor unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      // The 1 makes setenv replace an existing value.
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace kl::test
