// Several transports seen as one: the adapters of the first keep their numbers, those of each
// following transport are numbered after them (real drives first, then the emulated ones).
#pragma once

#include <memory>
#include <vector>

#include "scsi/scsi_transport.h"

namespace kl {

class CompositeTransport : public ScsiTransport {
 public:
  // Null parts are left out.
  explicit CompositeTransport(std::vector<std::unique_ptr<ScsiTransport>> parts);

  int HostAdapterCount() override;
  // A request for an adapter beyond all parts ends with kSrbStatusNoDevice.
  void Execute(ScsiRequest& request) override;
  // Each part's addresses, its adapters renumbered.
  std::vector<ScsiAddress> DeviceAddresses() override;
  std::unique_ptr<ScsiClaim> Claim(uint8_t haId, uint8_t target, std::string& failure) override;
  uint32_t MaxTransferLength(uint8_t haId, uint8_t target) override;
  std::string BlockDevicePath(uint8_t haId, uint8_t target) override;

 private:
  struct Route {
    ScsiTransport* part = nullptr;
    uint8_t haId = 0;  // the adapter's number within its part
  };
  Route Find(uint8_t haId);

  std::vector<std::unique_ptr<ScsiTransport>> parts_;
};

}  // namespace kl
