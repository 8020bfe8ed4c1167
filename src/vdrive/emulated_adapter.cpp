/*
 * Builds one emulated drive per folder and routes each request by its target number, which is the
 * drive's index in drives_. Open fills that vector before a caller gets the adapter, and nothing
 * here changes it later, so a target keeps its drive for the adapter's life. Requests for another
 * adapter or a target past the end are answered here; the rest go on to the drive.
 */
#include "vdrive/emulated_adapter.h"

#include <system_error>

#include "scsi/scsi_texts.h"
#include "vdrive/disc_folder.h"

namespace kl {

std::unique_ptr<EmulatedAdapter> EmulatedAdapter::Open(
    const std::vector<std::filesystem::path>& discDirs, std::string& error) {
  if (discDirs.size() > kMaxEmulatedDrives) {
    error = "At most " + std::to_string(kMaxEmulatedDrives) + " virtual drives can be used.";
    return nullptr;
  }
  auto adapter = std::unique_ptr<EmulatedAdapter>(new EmulatedAdapter());
  for (size_t i = 0; i < discDirs.size(); ++i) {
    const std::filesystem::path& dir = discDirs[i];
    // Earlier folders are open by now, so one that was missing at first exists when its second
    // name is compared. equivalent compares what the paths lead to, so a symlink or another
    // spelling matches too; on an error it returns false and the pair counts as different.
    for (size_t j = 0; j < i; ++j) {
      std::error_code ec;
      if (std::filesystem::equivalent(dir, discDirs[j], ec)) {
        // Drives share a folder only across programs, where the claim keeps them apart.
        error = vdrive::FolderInUseText(dir);
        return nullptr;
      }
    }
    std::unique_ptr<vdrive::EmulatedDrive> drive = vdrive::EmulatedDrive::Open(dir, error);
    if (!drive) return nullptr;
    adapter->drives_.push_back(std::move(drive));
  }
  return adapter;
}

int EmulatedAdapter::HostAdapterCount() {
  return drives_.empty() ? 0 : 1;
}

void EmulatedAdapter::Execute(ScsiRequest& request) {
  // The count and the sense are cleared as well, so that a reused request does not show those of
  // an earlier command.
  if (request.haId != 0 || request.target >= drives_.size()) {
    request.status = kSrbStatusNoDevice;
    request.scsiStatus = 0;
    request.transferred = 0;
    request.sense.fill(0);
    return;
  }
  drives_[request.target]->Execute(request);
}

uint32_t EmulatedAdapter::MaxTransferLength(uint8_t haId, uint8_t target) {
  if (haId != 0 || target >= drives_.size()) return 0;
  return drives_[target]->MaxTransferLength();
}

std::unique_ptr<ScsiClaim> EmulatedAdapter::Claim(uint8_t haId, uint8_t target,
                                                  std::string& failure) {
  if (haId != 0 || target >= drives_.size()) {
    failure = kNoDriveAtAddressText;
    return nullptr;
  }
  return drives_[target]->Claim(failure);
}

std::unique_ptr<ScsiTransport> MakeEmulatedAdapter(
    const std::vector<std::filesystem::path>& discDirs, std::string* error) {
  std::string message;
  std::unique_ptr<EmulatedAdapter> adapter = EmulatedAdapter::Open(discDirs, message);
  if (!adapter && error) *error = message;
  return adapter;
}

}  // namespace kl
