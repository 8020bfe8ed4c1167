#include "support/recording_desktop.h"

namespace kl {

bool RecordingDesktop::OpenWebAddress(std::string_view address) {
  if (!IsWebAddress(address) || noBrowser) return true;
  opened.emplace_back(address);
  return false;
}

}  // namespace kl
