// What the program asks of the desktop beyond its own windows: opening a web address in the
// user's browser, and a folder in the file manager.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kl {

class Desktop {
 public:
  virtual ~Desktop() = default;
  // True on failure, also for an address that is not a web address (IsWebAddress).
  [[nodiscard]] virtual bool OpenWebAddress(std::string_view address) = 0;
  // True on failure, also where no file manager is set up to open folders.
  [[nodiscard]] virtual bool OpenFolder(const std::filesystem::path& dir) = 0;
};

// The box of an address the desktop did not open: no browser is set up, or none started.
inline std::string WebAddressNotOpenedText(std::string_view address) {
  return "Unable to open " + std::string(address) +
         ": no web browser could be started.  Open the address in a browser yourself.";
}

// Only http and https addresses go to the desktop: a skin file is untrusted, and its "web
// site" could otherwise name a local program or file for the desktop to open.
bool IsWebAddress(std::string_view address);

}  // namespace kl
