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

 private:
  std::vector<std::unique_ptr<ScsiTransport>> parts_;
};

}  // namespace kl
