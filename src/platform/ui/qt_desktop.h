// The desktop seam over QDesktopServices.
#pragma once

#include "platform/desktop.h"

namespace kl {

class QtDesktop : public Desktop {
 public:
  bool OpenWebAddress(std::string_view address) override;
};

}  // namespace kl
