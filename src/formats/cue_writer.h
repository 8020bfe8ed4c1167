// The one cue sheet writer: a cue document into the lines other programs and our own cue
// import read back.
#pragma once

#include <string>
#include <string_view>

#include "formats/cue_document.h"

namespace kl {

// Every line the program writes ends so, whatever system the sheet is opened on later.
inline constexpr std::string_view kCueLineEnd = "\r\n";

// The sheet's text: CATALOG, then for each file its FILE line and for each track TRACK, ISRC,
// PREGAP, the INDEX lines and POSTGAP, indented by two spaces a level; times as mm:ss:ff.
[[nodiscard]] std::string CueSheetText(const CueDocument& document);

}  // namespace kl
