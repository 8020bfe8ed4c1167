// The host adapter that holds the emulated drives: drive i answers at target i, LUN 0, of
// adapter 0 (a composite transport numbers the adapter after the real ones).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scsi/scsi_transport.h"
#include "vdrive/emulated_drive.h"

namespace kl {

// Targets 0-7: the scan looks no further.
inline constexpr size_t kMaxEmulatedDrives = 8;

class EmulatedAdapter : public ScsiTransport {
 public:
  // One drive per folder, in order; a missing folder is created holding a blank 80-minute
  // CD-R. Returns null with error set when a folder cannot be used.
  static std::unique_ptr<EmulatedAdapter> Open(const std::vector<std::filesystem::path>& discDirs,
                                               std::string& error);

  int HostAdapterCount() override;
  void Execute(ScsiRequest& request) override;
  // Each drive's own limit (its faults' max-transfer-kib), as a real adapter's queue has one.
  uint32_t MaxTransferLength(uint8_t haId, uint8_t target) override;
  // The drive's folder claim: one program's burn or copy at a time, whichever program it is.
  std::unique_ptr<ScsiClaim> Claim(uint8_t haId, uint8_t target, std::string& failure) override;

  size_t DriveCount() const { return drives_.size(); }
  vdrive::EmulatedDrive& Drive(size_t target) { return *drives_.at(target); }

 private:
  std::vector<std::unique_ptr<vdrive::EmulatedDrive>> drives_;
};

// The seam's factory: the emulated drives of --virtual-drive DIR options. Null with *error set
// when a folder cannot be used.
std::unique_ptr<ScsiTransport> MakeEmulatedAdapter(
    const std::vector<std::filesystem::path>& discDirs, std::string* error);

}  // namespace kl
