/*
 * Maps one run of adapter numbers onto several transports by adding up their adapter counts in
 * order. With parts of 2 and 3 adapters, number 3 is the second part's adapter 1. The counts are
 * asked anew on each lookup, so a part that gains or loses adapters shifts the numbers of those
 * after it.
 */
#include "scsi/composite_transport.h"

#include <algorithm>

namespace kl {
namespace {

constexpr int kMaxAdapters = 256;  // adapter numbers are one byte

}  // namespace

CompositeTransport::CompositeTransport(std::vector<std::unique_ptr<ScsiTransport>> parts) {
  for (auto& part : parts) {
    if (part) parts_.push_back(std::move(part));
  }
}

int CompositeTransport::HostAdapterCount() {
  int count = 0;
  // A negative count is taken as zero, here and in the two loops below, so that all three number
  // alike.
  for (auto& part : parts_) count += std::max(0, part->HostAdapterCount());
  return count;
}

CompositeTransport::Route CompositeTransport::Find(uint8_t haId) {
  int first = 0;
  for (auto& part : parts_) {
    const int count = std::max(0, part->HostAdapterCount());
    if (haId < first + count) return {part.get(), static_cast<uint8_t>(haId - first)};
    first += count;
  }
  return {};
}

void CompositeTransport::Execute(ScsiRequest& request) {
  const Route route = Find(request.haId);
  if (!route.part) {
    // The request reaches no part, so its status has to be set here.
    request.status = kSrbStatusNoDevice;
    return;
  }
  const uint8_t haId = request.haId;
  request.haId = route.haId;
  route.part->Execute(request);
  // The caller gets its own adapter number back; the part's number stays internal.
  request.haId = haId;
}

std::vector<ScsiAddress> CompositeTransport::DeviceAddresses() {
  std::vector<ScsiAddress> addresses;
  int first = 0;
  for (auto& part : parts_) {
    for (const ScsiAddress& address : part->DeviceAddresses()) {
      const int haId = first + address.haId;
      // Number 256 would wrap to 0 in a byte and point at the first adapter, so such addresses are
      // dropped.
      if (haId < kMaxAdapters) addresses.push_back({static_cast<uint8_t>(haId), address.target});
    }
    first += std::max(0, part->HostAdapterCount());
  }
  return addresses;
}

std::unique_ptr<ScsiClaim> CompositeTransport::Claim(uint8_t haId, uint8_t target,
                                                     std::string& failure) {
  const Route route = Find(haId);
  if (!route.part) {
    failure = "no drive at this address";
    return nullptr;
  }
  return route.part->Claim(route.haId, target, failure);
}

uint32_t CompositeTransport::MaxTransferLength(uint8_t haId, uint8_t target) {
  const Route route = Find(haId);
  return route.part ? route.part->MaxTransferLength(route.haId, target) : 0;
}

std::string CompositeTransport::BlockDevicePath(uint8_t haId, uint8_t target) {
  const Route route = Find(haId);
  return route.part ? route.part->BlockDevicePath(route.haId, target) : std::string();
}

}  // namespace kl
