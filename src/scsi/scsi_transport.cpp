/*
 * Default answers for a transport that knows nothing better about its drives: fixed scan
 * addresses, a claim that holds nothing, no transfer limit and no block device.
 */
#include "scsi/scsi_transport.h"

#include <algorithm>

namespace kl {

std::vector<ScsiAddress> ScsiTransport::DeviceAddresses() {
  std::vector<ScsiAddress> addresses;
  // Adapter numbers travel as uint8_t, so number 256 would wrap to 0 and repeat its addresses. Two
  // adapters give 16 entries, 0/0 to 1/7.
  const int adapters = std::min(HostAdapterCount(), 256);
  for (int ha = 0; ha < adapters; ++ha) {
    for (int target = 0; target < kScanTargetsPerAdapter; ++target) {
      addresses.push_back({static_cast<uint8_t>(ha), static_cast<uint8_t>(target)});
    }
  }
  return addresses;
}

std::unique_ptr<ScsiClaim> ScsiTransport::Claim(uint8_t /*haId*/, uint8_t /*target*/,
                                                std::string& failure) {
  failure.clear();
  return std::make_unique<ScsiClaim>();
}

uint32_t ScsiTransport::MaxTransferLength(uint8_t /*haId*/, uint8_t /*target*/) {
  return 0;
}

std::string ScsiTransport::BlockDevicePath(uint8_t /*haId*/, uint8_t /*target*/) {
  return {};
}

}  // namespace kl
