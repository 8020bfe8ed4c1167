// How a command of the emulated drive ended, and the data phases every command shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "scsi/scsi_transport.h"
#include "scsi/sense_info.h"

namespace kl::vdrive {

struct Outcome {
  TSenseInfo sense;  // kSenseNone: GOOD
  std::optional<int32_t> information;
  uint32_t transferred = 0;
  bool transportError = false;  // the data could not be moved at all
};

inline Outcome Fail(TSenseInfo sense) {
  return {sense, std::nullopt, 0, false};
}
inline Outcome FailAt(TSenseInfo sense, int32_t lba, uint32_t transferred = 0) {
  return {sense, lba, transferred, false};
}
// GOOD, with that many bytes taken from or handed to the host.
inline Outcome Moved(size_t bytes) {
  return {kSenseNone, std::nullopt, static_cast<uint32_t>(bytes), false};
}
inline Outcome TransportError() {
  return {kSenseNone, std::nullopt, 0, true};
}

// Copies min(size, allocation) bytes of an answer to the host.
Outcome Reply(ScsiRequest& request, const uint8_t* data, size_t size, size_t allocation);
// Whether the request brings the needed bytes to the drive.
bool CanTakeData(const ScsiRequest& request, size_t needed);
// A WRITE's data phase: exactly the blocks of its CDB at their size. Fewer bytes cannot be
// taken at all; more answer 5/24/00, as drives refuse a transfer their CDB does not describe.
std::optional<Outcome> WriteDataMismatch(const ScsiRequest& request, size_t needed);

}  // namespace kl::vdrive
