#include "vdrive/sense.h"

#include <charconv>
#include <cstdio>

namespace kl::vdrive {

std::optional<Sense> ParseSense(std::string_view text) {
  uint8_t parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    const size_t slash = i < 2 ? text.find('/') : text.size();
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view part = text.substr(0, slash);
    unsigned value = 0;
    const auto result = std::from_chars(part.data(), part.data() + part.size(), value, 16);
    if (part.empty() || result.ec != std::errc() || result.ptr != part.data() + part.size() ||
        value > 0xFF || (i == 0 && value > 0x0F)) {
      return std::nullopt;
    }
    parts[i] = static_cast<uint8_t>(value);
    text.remove_prefix(i < 2 ? slash + 1 : slash);
  }
  return Sense{parts[0], parts[1], parts[2]};
}

std::string SenseText(Sense sense) {
  char text[16];
  std::snprintf(text, sizeof text, "%X/%02X/%02X", sense.key, sense.asc, sense.ascq);
  return text;
}

}  // namespace kl::vdrive
