#include "scsi/composite_transport.h"

#include <algorithm>

namespace kl {

CompositeTransport::CompositeTransport(std::vector<std::unique_ptr<ScsiTransport>> parts) {
  for (auto& part : parts) {
    if (part) parts_.push_back(std::move(part));
  }
}

int CompositeTransport::HostAdapterCount() {
  int count = 0;
  for (auto& part : parts_) count += std::max(0, part->HostAdapterCount());
  return count;
}

void CompositeTransport::Execute(ScsiRequest& request) {
  int first = 0;
  for (auto& part : parts_) {
    const int count = std::max(0, part->HostAdapterCount());
    if (request.haId < first + count) {
      const uint8_t haId = request.haId;
      request.haId = static_cast<uint8_t>(haId - first);
      part->Execute(request);
      request.haId = haId;
      return;
    }
    first += count;
  }
  request.status = kSrbStatusNoDevice;
}

}  // namespace kl
