#include "browser/disc_sector_source.h"

#include "browser/browser_texts.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {

bool DiscSectorSource::ReadSector(int32_t sector, int /*size*/, SectorBuffer& buffer,
                                  std::string& error) {
  // ReadCD clears the buffer first: a drive that hands over less than the block leaves zeros,
  // as a short file does.
  TSenseInfo sense;
  if (ReadCD(scsi_, haId_, target_, SectorMode::kUnknown, true, true, static_cast<uint32_t>(sector),
             1, buffer, sense)) {
    error = DiscSectorReadFailed(sector, SenseHexText(sense), SenseDescription(sense));
    return true;
  }
  return false;
}

}  // namespace kl
