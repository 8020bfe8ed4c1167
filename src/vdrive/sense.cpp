/*
 * Converts sense between its three bytes and slash-separated hexadecimal text, in the order key,
 * ASC, ASCQ both ways.
 */
#include "vdrive/sense.h"

#include <cstdio>

#include "formats/text.h"

namespace kl::vdrive {

std::optional<TSenseInfo> ParseSense(std::string_view text) {
  uint8_t parts[3] = {};
  for (int i = 0; i < 3; ++i) {
    // The last part has no slash after it and takes all that remains: "3/0C/09" yields 3, 0C, then
    // 09.
    const size_t slash = i < 2 ? text.find('/') : text.size();
    if (slash == std::string_view::npos) return std::nullopt;
    // The sense key is four bits wide.
    const std::optional<uint8_t> part =
        ParseInt<uint8_t>(text.substr(0, slash), 0, i == 0 ? 0x0F : 0xFF, 16);
    if (!part) return std::nullopt;
    parts[i] = *part;
    text.remove_prefix(i < 2 ? slash + 1 : slash);
  }
  return TSenseInfo{parts[0], parts[1], parts[2]};
}

std::string SenseText(TSenseInfo sense) {
  char text[16];
  std::snprintf(text, sizeof text, "%X/%02X/%02X", sense.SenseKey, sense.ASC, sense.ASCQ);
  return text;
}

}  // namespace kl::vdrive
