#include "browser/disc_sector_source.h"

#include <algorithm>

#include "browser/browser_texts.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {

bool DiscSectorSource::ReadSector(int32_t sector, int /*size*/, SectorBuffer& buffer,
                                  std::string& error) {
  buffer.fill(0);
  TSenseInfo sense;
  uint32_t transferred = 0;
  if (ReadCD(scsi_, haId_, target_, SectorMode::kUnknown, true, true, static_cast<uint32_t>(sector),
             1, buffer, sense, &transferred)) {
    error = DiscSectorReadFailed(sector, SenseHexText(sense), SenseDescription(sense));
    return true;
  }
  // A drive that hands over less than the block leaves the rest as zeros, as a short file does.
  if (transferred < buffer.size()) std::fill(buffer.begin() + transferred, buffer.end(), 0);
  return false;
}

}  // namespace kl
