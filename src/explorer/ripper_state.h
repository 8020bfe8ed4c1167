// The copy state the CD Explorer shares with its rippers, behind `RipperLock`: whether the
// running track copy failed, the sectors copied so far, and the INDEX 00 line one disc ripper
// hands on to the next.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace kl {

class TRipperState {
 public:
  void StartCopy() {
    std::lock_guard lock(RipperLock);
    CopyFailed = false;
    SectorsDone = 0;
    pendingSet_ = false;
    PendingIndex00.clear();
    PendingIndex00Track = 0;
  }
  void ClearFailed() {
    std::lock_guard lock(RipperLock);
    CopyFailed = false;
  }
  void SetFailed() {
    std::lock_guard lock(RipperLock);
    CopyFailed = true;
  }
  bool Failed() {
    std::lock_guard lock(RipperLock);
    return CopyFailed;
  }
  int32_t Done() {
    std::lock_guard lock(RipperLock);
    return SectorsDone;
  }
  void SetDone(int32_t sectors) {
    std::lock_guard lock(RipperLock);
    SectorsDone = sectors;
  }
  void SetPendingIndex00(std::string line, int32_t track) {
    std::lock_guard lock(RipperLock);
    PendingIndex00 = std::move(line);
    pendingSet_ = true;
    PendingIndex00Track = track;
  }
  // The pending line when it is this track's; the pending state is then cleared.
  std::optional<std::string> TakePendingIndex00(int32_t track) {
    std::lock_guard lock(RipperLock);
    if (!pendingSet_ || PendingIndex00Track != track) return std::nullopt;
    std::string line = std::move(PendingIndex00);
    pendingSet_ = false;
    PendingIndex00.clear();
    PendingIndex00Track = 0;
    return line;
  }

 private:
  std::mutex RipperLock;
  bool CopyFailed = false;
  int32_t SectorsDone = 0;
  bool pendingSet_ = false;
  std::string PendingIndex00;
  int32_t PendingIndex00Track = 0;
};

}  // namespace kl
