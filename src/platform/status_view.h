// What a status window shows: log lines, three bars, two captions and the application title.
// The status model in the core calls it on the user-interface thread only.
#pragma once

#include <string_view>

namespace kl {

enum class StatusBar { kTrack, kTotal, kBuffer };
enum class StatusCaption { kTrackProgress, kTotalProgress, kOperation };

class StatusView {
 public:
  virtual ~StatusView() = default;
  virtual void AddLogLine(std::string_view line) = 0;
  virtual void ClearLog() = 0;
  virtual void SetBar(StatusBar bar, int percent) = 0;
  virtual void SetCaption(StatusCaption caption, std::string_view text) = 0;
  virtual void SetTitle(std::string_view title) = 0;
};

}  // namespace kl
