/*
 * Maps a sector's kind and the READ CD selection byte to byte ranges of the stored 2352-byte
 * sector, and checks that kind against the expected type in the CDB.
 */
#include "vdrive/read_cd_fields.h"

#include "vdrive/disc_state.h"

namespace kl::vdrive {

namespace {

struct SectorFields {
  ByteRange sync, header, subHeader, user, edc;
};

SectorFields FieldsOf(SectorKind kind) {
  switch (kind) {
    case SectorKind::kMode1:
      return {{0, 12}, {12, 16}, {16, 16}, {16, 2064}, {2064, 2352}};
    case SectorKind::kFormless:
      return {{0, 12}, {12, 16}, {16, 16}, {16, 2352}, {2352, 2352}};
    case SectorKind::kForm1:
      return {{0, 12}, {12, 16}, {16, 24}, {24, 2072}, {2072, 2352}};
    case SectorKind::kForm2:
      // User data includes the four bytes after it (EDC or spare).
      return {{0, 12}, {12, 16}, {16, 24}, {24, 2352}, {2352, 2352}};
    case SectorKind::kAudio:
      break;
  }
  // Audio has no sync, header or EDC, so the whole sector is user data.
  return {{0, 0}, {0, 0}, {0, 0}, {0, kMainSize}, {0, 0}};
}

}  // namespace

int SelectedRanges(SectorKind kind, uint8_t selection, ByteRange out[5]) {
  const SectorFields fields = FieldsOf(kind);
  int count = 0;
  // Only the user data bit counts for audio; a selection of 0xF8 still gives one range, 0 to 2352.
  if (kind == SectorKind::kAudio) {
    if (selection & 0x10) out[count++] = fields.user;
    return count;
  }
  if (selection & 0x80) out[count++] = fields.sync;
  if (selection & 0x20) out[count++] = fields.header;
  // Fields go out in sector order, not bit order, so 0x20 is tested before 0x40. A field the kind
  // lacks still takes an entry: 0xF8 on Mode 1 gives five ranges, the sub-header's being 16 to 16.
  if (selection & 0x40) out[count++] = fields.subHeader;
  if (selection & 0x10) out[count++] = fields.user;
  if (selection & 0x08) out[count++] = fields.edc;
  return count;
}

bool TypeMatches(int expected, SectorKind kind) {
  switch (expected) {
    case 0:
      return true;
    case 1:
      return kind == SectorKind::kAudio;
    case 2:
      return kind == SectorKind::kMode1;
    case 3:
      return kind == SectorKind::kFormless;
    case 4:
      return kind == SectorKind::kForm1;
    case 5:
      return kind == SectorKind::kForm2;
    default:
      return false;
  }
}

}  // namespace kl::vdrive
