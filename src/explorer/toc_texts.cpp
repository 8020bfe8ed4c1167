/*
 * Joins fixed wording with the numbers of a TOC read or a selection to give the status bar's
 * texts; each function works from its arguments alone.
 */
#include "explorer/toc_texts.h"

#include "explorer/explorer_texts.h"
#include "formats/calculations.h"

namespace kl {

std::string DiscTypeText(TocDiscType type) {
  switch (type) {
    case TocDiscType::kCdDaOrCdRom:
      return std::string(kDiscTypeCdDa);
    case TocDiscType::kCdI:
      return std::string(kDiscTypeCdI);
    case TocDiscType::kCdRomXa:
      return std::string(kDiscTypeXa);
    case TocDiscType::kUnknown:
      // Leaves the switch for the shared return below, which also serves a value outside the
      // enumeration.
      break;
  }
  return std::string(kDiscTypeUnknown);
}

std::string DiscSizeText(int32_t leadOut) {
  return std::string(kDiscSizePrefix) + std::to_string(leadOut) + std::string(kDiscSizeSuffix);
}

std::string SessionsText(int sessions) {
  return std::string(kSessionsPrefix) + std::to_string(sessions);
}

std::string TracksSelectedText(size_t selected, size_t count) {
  return std::to_string(selected) + "/" + std::to_string(count) +
         std::string(kTracksSelectedSuffix);
}

std::string SectorsSelectedText(int32_t sectors) {
  return std::to_string(sectors) + std::string(kSectorsSuffix);
}

std::string MegabytesText(int64_t bytes) {
  // The sum is converted once as a whole, so it can differ from adding up the rounded megabytes
  // shown per row.
  return std::to_string(BytesToMegabytes(bytes)) + std::string(kMegabytesSuffix);
}

}  // namespace kl
