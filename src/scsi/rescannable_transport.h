// The real drives as a transport that is made again when drives come and go (a USB recorder
// plugged in or removed while the program runs): the users of the device layer keep their
// reference to this object, and each call reaches the drives found at the last scan.
#pragma once

#include <functional>
#include <memory>
#include <shared_mutex>

#include "scsi/scsi_transport.h"

namespace kl {

class RescannableTransport : public ScsiTransport {
 public:
  // `make` finds the drives anew; it may return null (no drive can be used).
  using Maker = std::function<std::unique_ptr<ScsiTransport>()>;
  RescannableTransport(Maker make, std::unique_ptr<ScsiTransport> first);

  // Finds the drives anew, once the commands in flight are done. Claims already handed out
  // keep their drives. Never while an operation runs: its addresses may change.
  void Remake();

  int HostAdapterCount() override;
  // A request while no drive can be used ends with kSrbStatusNoDevice.
  void Execute(ScsiRequest& request) override;
  std::vector<ScsiAddress> DeviceAddresses() override;
  std::unique_ptr<ScsiClaim> Claim(uint8_t haId, uint8_t target, std::string& failure) override;
  uint32_t MaxTransferLength(uint8_t haId, uint8_t target) override;
  std::string BlockDevicePath(uint8_t haId, uint8_t target) override;

 private:
  Maker make_;
  std::shared_mutex lock_;  // shared by the calls, taken alone by Remake
  std::unique_ptr<ScsiTransport> current_;
};

}  // namespace kl
