// The copy state the CD Explorer shares with its rippers, behind `RipperLock`: whether the
// running track copy failed, the sectors copied so far, the INDEX 00 one disc ripper hands on
// to the next, and the cue sheet's tracks as the disc rippers finish them.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "formats/cue_document.h"

namespace kl {

class TRipperState {
 public:
  void StartCopy() {
    std::lock_guard lock(RipperLock);
    CopyFailed = false;
    SectorsDone = 0;
    pending_.reset();
    cueTracks_.clear();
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
  // Where `track`'s INDEX 00 starts, in frames from the start of the BIN, as the Q sub-channel
  // of the track before it showed it.
  void SetPendingIndex00(int32_t frames, int32_t track) {
    std::lock_guard lock(RipperLock);
    pending_ = PendingIndex00{track, frames};
  }
  // The pending INDEX 00 when it is this track's; the pending state is then cleared.
  [[nodiscard]] std::optional<int32_t> TakePendingIndex00(int32_t track) {
    std::lock_guard lock(RipperLock);
    if (!pending_ || pending_->track != track) return std::nullopt;
    const int32_t frames = pending_->frames;
    pending_.reset();
    return frames;
  }
  void AddCueTrack(CueTrack track) {
    std::lock_guard lock(RipperLock);
    cueTracks_.push_back(std::move(track));
  }
  // The tracks added since StartCopy, in the order they came.
  [[nodiscard]] std::vector<CueTrack> TakeCueTracks() {
    std::lock_guard lock(RipperLock);
    return std::exchange(cueTracks_, {});
  }

 private:
  struct PendingIndex00 {
    int32_t track = 0;
    int32_t frames = 0;
  };

  std::mutex RipperLock;
  bool CopyFailed = false;
  int32_t SectorsDone = 0;
  std::optional<PendingIndex00> pending_;
  std::vector<CueTrack> cueTracks_;
};

}  // namespace kl
