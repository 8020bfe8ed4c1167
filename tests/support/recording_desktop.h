// A desktop for tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop.h"

namespace kl {

// Records the addresses, for tests.
class RecordingDesktop : public Desktop {
 public:
  bool OpenWebAddress(std::string_view address) override;
  std::vector<std::string> opened;
  // As a desktop without a browser: every address fails, and none is recorded.
  bool noBrowser = false;
};

}  // namespace kl
