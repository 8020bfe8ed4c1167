// The claim of an emulated drive. A real drive is claimed by opening its nodes O_EXCL, which
// every program on the machine sees; the emulated drive lives in each program that names its
// folder, so the claim is a lock on a file of the folder instead (flock, on an open of its own:
// a second claim is refused in this program as in any other). It ends with its object, or with
// the program however it ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "scsi/scsi_transport.h"

namespace kl::vdrive {

// Null with `failure` set when the drive is claimed already (the text of a busy drive) or the
// lock file cannot be made.
std::unique_ptr<ScsiClaim> ClaimFolder(const std::filesystem::path& dir, std::string& failure);

}  // namespace kl::vdrive
