#include "explorer/track_data.h"

#include "explorer/explorer_texts.h"
#include "formats/calculations.h"

namespace kl {

void FillFromFullTocDescriptor(const uint8_t* descriptor, TTrackData& row) {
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

int RowSectorSize(std::string_view mode) {
  if (mode == kRowMode1) return kMode1UserSize;
  if (mode == kRowMode2) return kMode2SectorSize;
  return kRawSectorSize;
}

}  // namespace kl
