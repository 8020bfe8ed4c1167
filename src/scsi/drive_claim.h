// A drive held by this program for the length of a burn or a copy, so that other burners, the
// desktop's automounter and the kernel's media polling keep off it. Released when the object
// goes (or by Release). While idle, the program holds no drive at all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "scsi/drive_data.h"
#include "scsi/scsi_exec.h"

namespace kl {

class DriveClaim {
 public:
  DriveClaim() = default;
  // Takes the drive at `haId`:`target`; Held() tells whether that worked, FailureReason() why
  // not.
  DriveClaim(ScsiTransport& transport, uint8_t haId, uint8_t target);

  bool Held() const { return hold_ != nullptr; }
  const std::string& FailureReason() const { return failure_; }
  void Release() { hold_.reset(); }

 private:
  std::unique_ptr<ScsiClaim> hold_;
  std::string failure_;
};

// For a burn or a copy: claims `drive` into `claim`. When the drive cannot be claimed, returns
// the text of the error box its caller shows (for a drive another program has: "the drive is in
// use by another program"); nothing when the drive is held.
[[nodiscard]] std::optional<std::string> ClaimDrive(const ScsiContext& scsi,
                                                    const TDriveData& drive, DriveClaim& claim);

}  // namespace kl
