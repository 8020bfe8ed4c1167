// The sector browser's dump: one sector as hexadecimal text, split into the fields of its
// format, block by block (a title line, its dump lines, an empty line). The same text for a
// sector of an image file and one read from a disc.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "browser/browser_mode.h"
#include "browser/sector_source.h"

namespace kl {

// The "Display Options" boxes as ticked.
struct DisplayOptions {
  bool sync = true;
  bool header = true;
  bool subHeader = true;
  bool data = true;
  bool edcEcc = true;
  bool subQ = false;
  bool scramble = false;
};

// `count` bytes of `buffer` from `start`, `perLine` to a line: "(0016)  " (the position of the
// line's first byte, four digits) and each byte as "XX "; every line ends in '\n'.
std::string DumpLines(const uint8_t* buffer, int start, int count, int perLine);

// The Q line of a 2448-byte sector (its sub-channel at byte 2352), the relative and absolute
// times in brackets: "41 01 01 [00 00 00] 00 [00 02 00] 12 34  (from P-W Channel)".
std::string SubQLine(const SectorBuffer& buffer);

// The whole dump of a sector stored in `size` bytes, shown as `mode`. A ticked
// "Scramble/Unscramble" applies the scrambler to a copy of the raw sector before its fields are
// shown.
std::string FormatSectorDump(const SectorBuffer& buffer, int size, BrowserMode mode,
                             const DisplayOptions& options);

}  // namespace kl
