// kestralune-cli sector: one sector as the sector browser shows it, of a layout track's image
// (INPUT imported as the layout imports it) or of a disc in a drive.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "app/cli/cli.h"
#include "browser/browser_mode.h"
#include "browser/sector_dump.h"

namespace kl {

struct SectorRunOptions {
  bool autodetect = true;
  std::optional<BrowserMode> mode;  // given: autodetection is off
  DisplayOptions display;
};

// The browser's labels ("Image File: ...", "File Position: ...", size, mode, scrambling), an
// empty line and the dump. `track` is the layout position from 1.
int RunFileSector(const std::string& input, size_t track, int32_t sector, std::optional<int> size,
                  const SectorRunOptions& options, bool yes, std::ostream& out, std::ostream& err);

CliCommand SectorCommand();

}  // namespace kl
