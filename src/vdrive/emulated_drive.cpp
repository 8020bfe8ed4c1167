/*
 * Wraps a DriveCore behind a small class, so that users of the header need not see the core. Open
 * hands out a drive only after the core has started; from then on calls are forwarded to it, while
 * Claim takes a lock on the core's folder.
 */
#include "vdrive/emulated_drive.h"

#include "vdrive/drive_core.h"
#include "vdrive/folder_claim.h"

namespace kl::vdrive {

std::unique_ptr<EmulatedDrive> EmulatedDrive::Open(const std::filesystem::path& dir,
                                                   std::string& error) {
  auto core = std::make_unique<DriveCore>(dir);
  if (core->Start(error)) return nullptr;
  return std::unique_ptr<EmulatedDrive>(new EmulatedDrive(std::move(core)));
}

EmulatedDrive::EmulatedDrive(std::unique_ptr<DriveCore> core) : core_(std::move(core)) {}

std::unique_ptr<ScsiClaim> EmulatedDrive::Claim(std::string& failure) {
  return ClaimFolder(core_->Dir(), failure);
}

// Defined here because deleting the core needs DriveCore complete, and the header only declares
// it.
EmulatedDrive::~EmulatedDrive() = default;

void EmulatedDrive::Execute(ScsiRequest& request) {
  core_->Execute(request);
}

void EmulatedDrive::SetFaults(const DriveFaults& faults) {
  core_->SetFaults(faults);
}

DriveFaults EmulatedDrive::Faults() const {
  return core_->Faults();
}

uint32_t EmulatedDrive::MaxTransferLength() const {
  return core_->MaxTransferBytes();
}

std::optional<DiscState> EmulatedDrive::Disc() const {
  return core_->Disc();
}

}  // namespace kl::vdrive
