// What the program asks of the desktop beyond its own windows: opening a web address in the
// user's browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kl {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // True on failure, also for an address that is not a web address (IsWebAddress).
  [[nodiscard]] virtual bool OpenWebAddress(std::string_view address) = 0;
};

// Only http and https addresses go to the desktop: a skin file is untrusted, and its "web
// site" could otherwise name a local program or file for the desktop to open.
bool IsWebAddress(std::string_view address);

}  // namespace kl
