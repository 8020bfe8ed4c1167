#include "platform/desktop.h"

#include "formats/text.h"

namespace kl {

bool IsWebAddress(std::string_view address) {
  const std::string lower = AsciiLower(address);
  for (std::string_view scheme : {"http://", "https://"}) {
    if (lower.starts_with(scheme) && lower.size() > scheme.size()) {
      // No blanks or control bytes: a browser would take them for more than one argument.
      for (unsigned char c : address) {
        if (c <= ' ' || c == 0x7F) return false;
      }
      return true;
    }
  }
  return false;
}

bool RecordingDesktop::OpenWebAddress(std::string_view address) {
  if (!IsWebAddress(address)) return true;
  opened.emplace_back(address);
  return false;
}

}  // namespace kl
