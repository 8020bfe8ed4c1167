// A ripper's progress in the status window. The captions are put once; the bars and the title
// only when a percentage they show has changed: a request takes well under a millisecond from
// the emulated drive, and a wait for the user-interface thread after each one would cost more
// than the copy itself while the window showed nothing new.
#pragma once

#include <cstdint>
#include <string>

#include "status/status_page.h"

namespace kl {

class RipperProgress {
 public:
  RipperProgress(TStatusPage& status, std::string trackCaption)
      : status_(status), trackCaption_(std::move(trackCaption)) {}

  void Show(int64_t trackDone, int64_t trackExpected, int64_t totalDone, int64_t totalExpected);

 private:
  TStatusPage& status_;
  const std::string trackCaption_;
  bool captioned_ = false;
  int lastTrack_ = -1;
  int lastTotal_ = -1;
};

}  // namespace kl
