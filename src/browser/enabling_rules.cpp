/*
 * Turns a sector size and a mode into the boxes that may be ticked, clearing the tick of each box
 * it disables. The Sub Q box depends on the size alone.
 */
#include "browser/enabling_rules.h"

#include "formats/calculations.h"

namespace kl {
namespace {

void Disable(bool& enabled, bool& checked) {
  enabled = false;
  checked = false;
}

}  // namespace

DisplayState ApplyEnablingRules(DisplayState state, int size, BrowserMode mode) {
  DisplayOptions& checked = state.checked;
  DisplayEnabled& enabled = state.enabled;
  if (size > kRawSectorSize) {
    enabled.subQ = true;
  } else {
    Disable(enabled.subQ, checked.subQ);
  }
  if (mode == BrowserMode::kAudio) {
    Disable(enabled.sync, checked.sync);
    Disable(enabled.header, checked.header);
    Disable(enabled.subHeader, checked.subHeader);
    Disable(enabled.edcEcc, checked.edcEcc);
    return state;
  }
  if (mode == BrowserMode::kM1) {
    Disable(enabled.subHeader, checked.subHeader);
  } else {
    enabled.subHeader = true;
  }
  // At 2048 bytes nothing from here on changes a box, so the ones audio mode disabled stay
  // disabled after a change to Mode 1.
  if (size > kMode1UserSize) enabled.edcEcc = true;
  if (size >= kRawSectorSize) {
    enabled.sync = true;
    enabled.header = true;
  }
  return state;
}

}  // namespace kl
