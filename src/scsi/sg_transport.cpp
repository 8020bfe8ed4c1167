#include "scsi/sg_transport.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include "scsi/scsi_texts.h"

namespace kl {
namespace fs = std::filesystem;

namespace {

constexpr int kSgVersionV3 = 30000;

std::string ReasonFor(SgSystem& system, const std::string& path, int error) {
  std::optional<SgNodeGroup> owner;
  if (error == EACCES || error == EPERM) owner = system.OwningGroup(path);
  return owner ? SgOpenFailureReason(path, error, owner->name, owner->userInGroup)
               : SgOpenFailureReason(path, error, "", false);
}

std::string ClaimFailureReason(SgSystem& system, const SgNodeClaim::Failure& failure) {
  if (failure.error == EBUSY) return std::string(kDriveInUseText);
  if (failure.readOnly) {
    const auto owner = system.OwningGroup(failure.path);
    return SgReadOnlyReason(failure.path,
                            owner ? SgPermissionDetail(owner->name, owner->userInGroup) : "");
  }
  return ReasonFor(system, failure.path, failure.error);
}

// Opens a node for the commands of the moment: read-write so that the write commands pass the
// kernel's filter, read-only when the user may only read (reading still works).
int OpenForCommands(SgSystem& system, const std::string& path, int& error) {
  int fd = system.Open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC, error);
  if (fd < 0 && (error == EACCES || error == EROFS || error == EPERM)) {
    fd = system.Open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, error);
  }
  return fd;
}

// Whether a node opens and speaks SG_IO (version 3 or later of the interface).
bool NodeUsable(SgSystem& system, const std::string& path, int& error) {
  const int fd = OpenForCommands(system, path, error);
  if (fd < 0) return false;
  int version = 0;
  const bool speaksSgIo =
      system.Ioctl(fd, SG_GET_VERSION_NUM, &version, error) == 0 && version >= kSgVersionV3;
  system.Close(fd);
  if (!speaksSgIo) error = ENOTTY;
  return speaksSgIo;
}

// The driver's own buffer for each open is smaller than a full packet on many kernels (32 KiB);
// a transfer beyond it needs memory found at the time of the command, and fails when there is
// none. Raised once per open; a refusal leaves the driver's default, which still works.
void RaiseReservedBuffer(SgSystem& system, int fd, uint32_t maxTransfer) {
  int size =
      static_cast<int>(maxTransfer != 0 ? std::min(maxTransfer, kSgReservedSize) : kSgReservedSize);
  int error = 0;
  system.Ioctl(fd, SG_SET_RESERVED_SIZE, &size, error);
}

}  // namespace

std::string SgPermissionDetail(const std::string& groupName, bool userInGroup) {
  if (groupName.empty()) return {};
  // Membership is what the system intends for drive access; the program never asks for root.
  if (!userInGroup) {
    return "the user is not in the group \"" + groupName + "\" that owns it; join the group \"" +
           groupName + "\" and log in again";
  }
  return "group \"" + groupName + "\"";
}

std::string SgOpenFailureReason(const std::string& path, int error, const std::string& groupName,
                                bool userInGroup) {
  if (error == EACCES || error == EPERM) {
    std::string reason = "permission denied on " + path;
    if (groupName.empty()) return reason;
    if (!userInGroup) return reason + ": " + SgPermissionDetail(groupName, userInGroup);
    return reason + " (" + SgPermissionDetail(groupName, userInGroup) + ")";
  }
  return path + ": " + std::strerror(error);
}

class SgTransport::Hold : public ScsiClaim {
 public:
  Hold(std::shared_ptr<ClaimTable> table, std::pair<uint8_t, uint8_t> key)
      : table_(std::move(table)), key_(key) {}
  ~Hold() override {
    std::shared_ptr<SgNodeClaim> released;
    {
      std::lock_guard lock(table_->mutex);
      auto it = table_->held.find(key_);
      if (it == table_->held.end()) return;
      released = std::move(it->second);
      table_->held.erase(it);
    }
    // The nodes close here, outside the lock, or later when a command still using them ends.
  }

 private:
  std::shared_ptr<ClaimTable> table_;
  std::pair<uint8_t, uint8_t> key_;
};

SgTransport::SgTransport(const SgPaths& paths, SgSystem& system) : system_(system) {
  std::string failedPath;
  int failedError = 0;
  std::error_code ec;
  std::vector<SgNode> nodes = fs::is_directory(paths.sysfsClass, ec)
                                  ? ListSgNodes(paths)
                                  : ProbeDevNodes(paths.devDir, system, failedPath, failedError);
  if (nodes.empty()) {
    // Every SCSI device has a generic node once the sg driver is loaded: with none at all, it
    // is not, and the CD block nodes, which take SG_IO too, carry the commands.
    std::vector<SgNode> blockNodes = ListSrNodes(paths);
    if (std::any_of(blockNodes.begin(), blockNodes.end(),
                    [](const SgNode& node) { return node.type == kScsiTypeCdDvd; })) {
      nodes = std::move(blockNodes);
      notices_.push_back({BoxKind::kInformation, std::string(kSgModuleMissingText)});
    }
  }

  // CD devices whose nodes would not open (not busy: refused, or not speaking SG_IO).
  std::vector<std::pair<std::string, int>> refused;
  const SgAdapterMap map = MapSgNodes(nodes);
  for (const SgAddress& address : map.addresses) {
    const SgNode& node = nodes[address.node];
    int error = 0;
    if (NodeUsable(system, node.path, error)) {
      devices_.push_back(
          {address.haId, address.target, node.path, node.blockPath, node.maxTransfer});
    } else if (error == EBUSY) {
      notices_.push_back({BoxKind::kWarning, SgNodeInUseText(node.path)});
    } else {
      refused.emplace_back(node.path, error);
    }
  }
  if (!devices_.empty()) {
    adapterCount_ = map.adapterCount;
    // The drives that work are listed; one the user cannot open would be missing from the list
    // without a word, and it is mostly the group that keeps it out.
    for (const auto& [path, error] : refused) {
      notices_.push_back({BoxKind::kWarning, SgNodeUnusableText(ReasonFor(system, path, error))});
    }
    return;
  }
  if (failedPath.empty() && !refused.empty()) std::tie(failedPath, failedError) = refused.front();
  if (!failedPath.empty()) unavailableReason_ = ReasonFor(system, failedPath, failedError);
}

SgTransport::~SgTransport() = default;

const SgTransport::Device* SgTransport::Find(uint8_t haId, uint8_t target) const {
  auto it = std::find_if(devices_.begin(), devices_.end(), [&](const Device& device) {
    return device.haId == haId && device.target == target;
  });
  return it == devices_.end() ? nullptr : &*it;
}

std::shared_ptr<SgNodeClaim> SgTransport::Claimed(const Device& device) const {
  std::lock_guard lock(claims_->mutex);
  auto it = claims_->held.find({device.haId, device.target});
  return it == claims_->held.end() ? nullptr : it->second;
}

void SgTransport::Execute(ScsiRequest& request) {
  request.transferred = 0;
  request.scsiStatus = 0;
  request.sense.fill(0);
  request.systemError = 0;
  const Device* device = Find(request.haId, request.target);
  if (!device || request.lun != 0) {
    request.status = kSrbStatusNoDevice;
    return;
  }
  std::array<uint8_t, kSgSenseBufferSize> sense{};
  std::optional<sg_io_hdr_t> header = BuildSgIoHeader(request, sense);
  // A request that contradicts its own CDB, or moves more than the queue takes in one command,
  // is refused here: the kernel would refuse it too, or a bridge would stall on it.
  if (!header || (device->maxTransfer != 0 && header->dxfer_len > device->maxTransfer)) {
    request.status = kSrbStatusError;
    request.systemError = EINVAL;
    return;
  }

  const std::shared_ptr<SgNodeClaim> claim = Claimed(*device);
  int error = 0;
  int fd = -1;
  if (claim) {
    fd = claim->Fd();
  } else {
    fd = OpenForCommands(system_, device->path, error);
    if (fd < 0) {
      ApplySgIoResult(*header, false, error, {}, request);
      return;
    }
    RaiseReservedBuffer(system_, fd, device->maxTransfer);
  }
  const bool delivered = system_.Ioctl(fd, SG_IO, &*header, error) == 0;
  if (!claim) system_.Close(fd);
  ApplySgIoResult(*header, delivered, error, sense, request);
}

std::vector<ScsiAddress> SgTransport::DeviceAddresses() {
  std::vector<ScsiAddress> addresses;
  for (const Device& device : devices_) addresses.push_back({device.haId, device.target});
  return addresses;
}

std::unique_ptr<ScsiClaim> SgTransport::Claim(uint8_t haId, uint8_t target, std::string& failure) {
  failure.clear();
  const Device* device = Find(haId, target);
  if (!device) {
    failure = kNoDriveAtAddressText;
    return nullptr;
  }
  std::lock_guard lock(claims_->mutex);
  const std::pair<uint8_t, uint8_t> key{haId, target};
  if (claims_->held.contains(key)) {
    // Held by another operation of this program: as busy as if another program had it.
    failure = kDriveInUseText;
    return nullptr;
  }
  SgNodeClaim::Failure why;
  std::unique_ptr<SgNodeClaim> claim =
      SgNodeClaim::Take(system_, device->path, device->blockPath, why);
  if (!claim) {
    failure = ClaimFailureReason(system_, why);
    return nullptr;
  }
  RaiseReservedBuffer(system_, claim->Fd(), device->maxTransfer);
  claims_->held[key] = std::move(claim);
  return std::make_unique<Hold>(claims_, key);
}

uint32_t SgTransport::MaxTransferLength(uint8_t haId, uint8_t target) {
  const Device* device = Find(haId, target);
  return device ? device->maxTransfer : 0;
}

std::string SgTransport::BlockDevicePath(uint8_t haId, uint8_t target) {
  const Device* device = Find(haId, target);
  return device ? device->blockPath : std::string();
}

}  // namespace kl
