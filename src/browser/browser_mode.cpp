/*
 * Turns sector modes into their box texts and back through one shared table, so the two directions
 * cannot disagree, and checks stored sector sizes against the size box's list.
 */
#include "browser/browser_mode.h"

#include <algorithm>

#include "formats/calculations.h"
#include "formats/enum_texts.h"

namespace kl {
namespace {

constexpr EnumTexts<BrowserMode, 5> kModeTexts = {{{BrowserMode::kAudio, "Audio"},
                                                   {BrowserMode::kM1, "M1"},
                                                   {BrowserMode::kM2F1, "M2F1"},
                                                   {BrowserMode::kM2F2, "M2F2"},
                                                   {BrowserMode::kM2, "M2"}}};

}  // namespace

std::string_view BrowserModeText(BrowserMode mode) {
  return EnumText(kModeTexts, mode);
}

std::optional<BrowserMode> ParseBrowserMode(std::string_view text) {
  return ParseEnumText(kModeTexts, text);
}

bool IsBrowserSectorSize(int size) {
  return std::find(kBrowserSectorSizes.begin(), kBrowserSectorSizes.end(), size) !=
         kBrowserSectorSizes.end();
}

// A track of 2336 bytes per sector keeps 2336; one of 2340, which the box lacks, starts at 2352.
int InitialBrowserSectorSize(int sourceBps) {
  return IsBrowserSectorSize(sourceBps) ? sourceBps : kRawSectorSize;
}

}  // namespace kl
