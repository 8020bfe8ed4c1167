// What READ CD hands over of a sector: the fields its selection byte picks, and whether the
// sector is of the type its CDB expects.
#pragma once

#include <cstdint>

#include "vdrive/sector_build.h"

namespace kl::vdrive {

// Bytes of the 2352-byte sector; from == to: the sector has no such field.
struct ByteRange {
  int from = 0;
  int to = 0;  // exclusive
};

// The main-channel ranges READ CD returns for a selection byte (CDB byte 9), in order; their
// number.
int SelectedRanges(SectorKind kind, uint8_t selection, ByteRange out[5]);

// Whether a sector of kind answers the expected sector type field (0 any, 1 CD-DA, 2 Mode 1,
// 3 Mode 2 formless, 4 Form 1, 5 Form 2).
bool TypeMatches(int expected, SectorKind kind);

}  // namespace kl::vdrive
