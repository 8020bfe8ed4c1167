#include "platform/desktop.h"

#include <strings.h>

namespace kl {

bool IsWebAddress(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://"}) {
    // The scheme's letters are ASCII: their case compares the same in every locale.
    if (address.size() > scheme.size() &&
        strncasecmp(address.data(), scheme.data(), scheme.size()) == 0) {
      // No blanks or control bytes: a browser would take them for more than one argument.
      for (unsigned char c : address) {
        if (c <= ' ' || c == 0x7F) return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace kl
