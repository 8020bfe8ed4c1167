/*
 * Moves command data between the drive and the host's buffer and reports the result as an Outcome.
 * An answer may be cut to fit the host, but data meant for the drive is refused when too short.
 */
#include "vdrive/outcome.h"

#include <algorithm>
#include <cstring>

namespace kl::vdrive {

Outcome Reply(ScsiRequest& request, const uint8_t* data, size_t size, size_t allocation) {
  const size_t wanted = std::min(size, allocation);
  // Tested before the buffer, because a request that asks for nothing may come without one.
  if (wanted == 0) return {};
  if (request.direction != DataDirection::kFromDevice || request.buffer == nullptr) {
    return TransportError();
  }
  const size_t moved = std::min<size_t>(wanted, request.bufferLength);
  std::memcpy(request.buffer, data, moved);
  return Moved(moved);
}

bool CanTakeData(const ScsiRequest& request, size_t needed) {
  return needed == 0 || (request.direction == DataDirection::kToDevice &&
                         request.buffer != nullptr && request.bufferLength >= needed);
}

std::optional<Outcome> WriteDataMismatch(const ScsiRequest& request, size_t needed) {
  if (!CanTakeData(request, needed)) return TransportError();
  if (needed != 0 && request.bufferLength != needed) return Fail(kSenseInvalidFieldInCdb);
  return std::nullopt;
}

}  // namespace kl::vdrive
