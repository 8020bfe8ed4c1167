// What happened, in order, from the user-interface thread and the workers: tests of threads
// compare the entries with the order they expect.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace kl {

class Journal {
 public:
  void Add(std::string entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace kl
