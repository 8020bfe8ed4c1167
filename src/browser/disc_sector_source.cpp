#include "browser/disc_sector_source.h"

#include "browser/browser_texts.h"
#include "scsi/drive_claim.h"
#include "scsi/mmc_commands.h"
#include "scsi/scsi_texts.h"
#include "scsi/sense_texts.h"

namespace kl {

bool DiscSectorSource::ReadSector(int32_t sector, int /*size*/, SectorBuffer& buffer,
                                  std::string& error) {
  // Held for the read alone: a browser left open keeps no other program off the drive, and a
  // burn another program runs gets no read in between its writes.
  DriveClaim claim(scsi_.transport, haId_, target_);
  if (!claim.Held()) {
    error = DriveNotClaimedText(DriveAddressText(haId_, target_), claim.FailureReason());
    return true;
  }
  // ReadCD clears the buffer first: a drive that hands over less than the block leaves zeros,
  // as a short file does.
  const ScsiResult read = ReadCD(scsi_, haId_, target_, SectorMode::kUnknown, true, true,
                                 static_cast<uint32_t>(sector), 1, buffer);
  boxes_.Show(NoticeBoxes(read));
  if (read.failed()) {
    error = DiscSectorReadFailed(sector, SenseHexText(read.sense), SenseDescription(read.sense));
    return true;
  }
  return false;
}

}  // namespace kl
