// A status view for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status_view.h"

namespace kl {

// A status view for tests: keeps everything it was told.
class RecordingStatusView : public StatusView {
 public:
  void AddLogLine(std::string_view line) override;
  void ClearLog() override;
  void SetBar(StatusBar bar, int percent) override;
  void SetCaption(StatusCaption caption, std::string_view text) override;
  void SetTitle(std::string_view title) override;

  std::vector<std::string> log;
  int bars[3] = {0, 0, 0};
  std::vector<int> totalHistory;
  std::string trackCaption;
  std::string totalCaption;
  std::string operationCaption;
  std::string title;
};

}  // namespace kl
