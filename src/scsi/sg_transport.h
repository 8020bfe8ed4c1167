// Real drives through the Linux SCSI generic driver (SG_IO on /dev/sg*, or on /dev/sr* when
// the sg driver is not loaded). Adapter and target as MapSgNodes gives them; LUN 0 of the
// request only (every device has an address of its own).
//
// Nodes are not held open while the drive is idle: each command opens its node, sends and
// closes it again, so that other programs can use the drive between our operations. A burn or
// a copy claims the drive instead (Claim): its nodes then stay open, exclusively, until the
// claim is released, and the commands go through them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui_services.h"
#include "scsi/scsi_transport.h"
#include "scsi/sg_claim.h"
#include "scsi/sg_io.h"
#include "scsi/sg_nodes.h"
#include "scsi/sg_system.h"

namespace kl {

// The reason shown when no CD node can be opened.
std::string SgOpenFailureReason(const std::string& path, int error, const std::string& groupName,
                                bool userInGroup);
// Which group owns a node the user may not write, as SgOpenFailureReason says it; empty when
// the group is not known.
std::string SgPermissionDetail(const std::string& groupName, bool userInGroup);

// Something the user is told at start about the real drives.
struct SgNotice {
  BoxKind kind = BoxKind::kWarning;
  std::string text;
  friend bool operator==(const SgNotice&, const SgNotice&) = default;
};

class SgTransport : public ScsiTransport {
 public:
  // Finds the CD devices and checks that their nodes open and take SG_IO (then closes them).
  explicit SgTransport(const SgPaths& paths = {}, SgSystem& system = SystemSgCalls());
  ~SgTransport() override;
  SgTransport(const SgTransport&) = delete;
  SgTransport& operator=(const SgTransport&) = delete;

  // True when CD devices exist but not one of their nodes could be used.
  bool Unavailable() const { return !unavailableReason_.empty(); }
  const std::string& UnavailableReason() const { return unavailableReason_; }
  // What the start-up should tell the user: drives held by another program, drives whose node
  // will not open beside drives that do (with the group that would let the user in), the sg
  // driver missing.
  const std::vector<SgNotice>& Notices() const { return notices_; }

  int HostAdapterCount() override { return adapterCount_; }
  void Execute(ScsiRequest& request) override;
  std::vector<ScsiAddress> DeviceAddresses() override;
  std::unique_ptr<ScsiClaim> Claim(uint8_t haId, uint8_t target, std::string& failure) override;
  uint32_t MaxTransferLength(uint8_t haId, uint8_t target) override;
  std::string BlockDevicePath(uint8_t haId, uint8_t target) override;

 private:
  struct Device {
    uint8_t haId = 0;
    uint8_t target = 0;
    std::string path;
    std::string blockPath;
    uint32_t maxTransfer = 0;
  };
  // The drives claimed now, shared with the claims handed out so that a claim may outlive the
  // transport and a command in flight keeps its descriptors open.
  struct ClaimTable {
    std::mutex mutex;
    std::map<std::pair<uint8_t, uint8_t>, std::shared_ptr<SgNodeClaim>> held;
  };
  class Hold;

  const Device* Find(uint8_t haId, uint8_t target) const;
  std::shared_ptr<SgNodeClaim> Claimed(const Device& device) const;

  SgSystem& system_;
  std::vector<Device> devices_;
  int adapterCount_ = 0;
  std::string unavailableReason_;
  std::vector<SgNotice> notices_;
  std::shared_ptr<ClaimTable> claims_ = std::make_shared<ClaimTable>();
};

}  // namespace kl
