/*
 * Gives a track row its mode text, its fields from a full-TOC descriptor and its bytes per sector.
 */
#include "explorer/track_data.h"

#include "explorer/explorer_texts.h"
#include "formats/calculations.h"
#include "formats/enum_texts.h"

namespace kl {
namespace {

constexpr EnumTexts<RowMode, 6> kRowModeTexts = {{{RowMode::kAudio, kRowAudio},
                                                  {RowMode::kMode1, kRowMode1},
                                                  {RowMode::kMode2, kRowMode2},
                                                  {RowMode::kUnknown, kRowUnknown},
                                                  {RowMode::kIdError, kRowIdError},
                                                  {RowMode::kError, kRowError}}};

}  // namespace

std::string_view RowModeText(RowMode mode) {
  return EnumText(kRowModeTexts, mode);
}

void FillFromFullTocDescriptor(const uint8_t* descriptor, TTrackData& row) {
  // The caller must supply eleven readable bytes, as no length is checked. StartLBA, the sizes,
  // Mode and Boundary are left alone, so the caller sets the address from PMin, PSec and PFrame
  // afterwards.
  row.Session = descriptor[0];
  row.AdrControl = descriptor[1];
  row.TNO = descriptor[2];
  row.Point = descriptor[3];
  row.Min = descriptor[4];
  row.Sec = descriptor[5];
  row.Frame = descriptor[6];
  row.Zero = descriptor[7];
  row.PMin = descriptor[8];
  row.PSec = descriptor[9];
  row.PFrame = descriptor[10];
}

int RowSectorSize(RowMode mode) {
  switch (mode) {
    case RowMode::kMode1:
      return kMode1UserSize;
    case RowMode::kMode2:
      return kMode2SectorSize;
    // Audio shares this size with rows not yet probed or not readable, so an estimate made before
    // the probe counts 2352 bytes for every sector.
    default:
      return kRawSectorSize;
  }
}

}  // namespace kl
