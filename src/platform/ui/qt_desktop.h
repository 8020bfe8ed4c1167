// The desktop seam over QDesktopServices.
#pragma once

#include "platform/desktop.h"

namespace kl {

class QtDesktop : public Desktop {
 public:
  bool OpenWebAddress(std::string_view address) override;
  bool OpenFolder(const std::filesystem::path& dir) override;
};

}  // namespace kl
