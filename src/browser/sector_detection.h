// The sector browser's autodetection: what a stored sector holds and whether it is scrambled.
#pragma once

#include "browser/browser_mode.h"
#include "browser/sector_source.h"

namespace kl {

struct DetectedSector {
  BrowserMode mode = BrowserMode::kAudio;
  // The sector is stored scrambled and is to be shown descrambled.
  bool scrambled = false;

  friend bool operator==(const DetectedSector&, const DetectedSector&) = default;
};

// A raw sector (size 2352 or more): its mode from sync and header; a sector with a sync but no
// mode of its own is tried descrambled, and one that is no data sector either way is audio.
// A cooked sector has no sync to tell by: 2336 bytes are Mode 2, their form from the subheader
// (byte 18 of the buffer); 2048 bytes are Mode 1 user data.
DetectedSector AutodetectSector(const SectorBuffer& buffer, int size);

}  // namespace kl
