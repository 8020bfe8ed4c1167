// A yes/no that the user-interface thread and the workers of a long operation share: a cancel,
// an error, a failed writer. Each flag has a lock of its own and no code holds two of them at
// once, so that a worker asking for one can never wait on another.
#pragma once

#include <mutex>

namespace kl {

class GuardedFlag {
 public:
  GuardedFlag() = default;
  GuardedFlag(const GuardedFlag&) = delete;
  GuardedFlag& operator=(const GuardedFlag&) = delete;

  void Set() { Store(true); }
  void Clear() { Store(false); }
  bool IsSet() const {
    std::lock_guard lock(lock_);
    return value_;
  }

 private:
  void Store(bool value) {
    std::lock_guard lock(lock_);
    value_ = value;
  }

  mutable std::mutex lock_;  // guards value_
  bool value_ = false;
};

}  // namespace kl
