// Which "Display Options" boxes the sector browser lets the user tick for a sector size and
// mode.
#pragma once

#include "browser/browser_mode.h"
#include "browser/sector_dump.h"

namespace kl {

// Enabled state of the boxes that can be disabled; "Data" and "Scramble/Unscramble" always are.
struct DisplayEnabled {
  bool sync = true;
  bool header = true;
  bool subHeader = true;
  bool edcEcc = true;
  bool subQ = true;

  friend bool operator==(const DisplayEnabled&, const DisplayEnabled&) = default;
};

struct DisplayState {
  DisplayOptions checked;
  DisplayEnabled enabled;
};

// The boxes after a change of size or mode: a box that is disabled is unticked too; a
// combination the rules do not name leaves a box as it was.
DisplayState ApplyEnablingRules(DisplayState state, int size, BrowserMode mode);

}  // namespace kl
