// A recorder whose disc the desktop has mounted: its block device (/dev/srN) refuses to be
// claimed (EBUSY) until the disc is unmounted. Finding the mount in /proc/self/mountinfo and
// offering to unmount it is kept apart from the claim, which calls OfferUnmount when it is
// refused.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_services.h"

namespace kl {

// A device's major and minor number, as mountinfo's third field gives them.
struct DeviceNumber {
  unsigned major = 0;
  unsigned minor = 0;
  friend bool operator==(const DeviceNumber&, const DeviceNumber&) = default;
};

// The mount points of `device` in the text of /proc/<pid>/mountinfo, in their order there: the
// lines whose mount source is `device` or, when `number` is given, whose device is that number
// (a mount through another name for the same device). Escapes (\040 for a space) decoded.
std::vector<std::string> MountPointsOf(std::string_view mountinfo, std::string_view device,
                                       std::optional<DeviceNumber> number);

// The device number of a block device node; nothing when it is none.
std::optional<DeviceNumber> BlockDeviceNumber(const std::string& device);
// /proc/self/mountinfo; empty when it cannot be read.
std::string ReadOwnMountInfo();

// Unmounts a filesystem on the user's behalf (udisks2 on the desktop).
class DiscUnmounter {
 public:
  virtual ~DiscUnmounter() = default;
  // Unmounts every filesystem of `device`. Nothing when that worked; otherwise why not.
  [[nodiscard]] virtual std::optional<std::string> Unmount(std::string_view device) = 0;
};

enum class UnmountOffer {
  kNotMounted,  // nothing of the device is mounted: the drive is busy for another reason
  kUnmounted,   // the user agreed and the disc is unmounted: the claim may be tried again
  kDeclined,    // the user kept the disc mounted
  kFailed,      // unmounting failed; the user has been told why
};

// For a claim refused with EBUSY on `device`: when its disc is mounted (per `mountinfo`), asks
// the user whether to unmount it, and does so through `unmounter`.
[[nodiscard]] UnmountOffer OfferUnmount(std::string_view device, std::string_view mountinfo,
                                        std::optional<DeviceNumber> number, UiServices& ui,
                                        DiscUnmounter& unmounter);

// OfferUnmount as the desktop program makes it, for the block device of a drive whose claim was
// refused; the callers that claim drives take it where they can ask the user.
using UnmountOfferFn = std::function<UnmountOffer(const std::string& device)>;

}  // namespace kl
