// Unmounts a disc the way the desktop's file manager does: udisks2's Filesystem.Unmount over
// the system bus, which asks polkit, and the user through it where needed.
#pragma once

#include <QDBusConnection>

#include "platform/mounted_disc.h"

namespace kl {

class UdisksUnmounter : public DiscUnmounter {
 public:
  // The system bus, looked up at the first unmount.
  UdisksUnmounter() = default;
  explicit UdisksUnmounter(const QDBusConnection& bus) : bus_(bus) {}

  [[nodiscard]] std::optional<std::string> Unmount(std::string_view device) override;

 private:
  std::optional<QDBusConnection> bus_;
};

// udisks2's object for a block device: /dev/sr0 -> /org/freedesktop/UDisks2/block_devices/sr0.
QString UdisksBlockObject(std::string_view device);

}  // namespace kl
