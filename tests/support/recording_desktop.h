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
};

}  // namespace kl
