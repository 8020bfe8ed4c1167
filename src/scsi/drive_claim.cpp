#include "scsi/drive_claim.h"

#include "scsi/scsi_texts.h"

namespace kl {

DriveClaim::DriveClaim(ScsiTransport& transport, uint8_t haId, uint8_t target) {
  hold_ = transport.Claim(haId, target, failure_);
  if (hold_) failure_.clear();
}

std::optional<std::string> ClaimDrive(const ScsiContext& scsi, const TDriveData& drive,
                                      DriveClaim& claim) {
  claim.Release();  // a drive this program still held would refuse the new claim
  claim = DriveClaim(scsi.transport, drive.HaId, drive.Target);
  if (claim.Held()) return std::nullopt;
  return DriveNotClaimedText(DriveListLine(drive), claim.FailureReason());
}

}  // namespace kl
