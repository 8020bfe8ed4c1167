// Where the program learns that drives came or went (a USB recorder plugged in or removed) and
// that a disc was inserted or ejected. The desktop program listens to udisks2 on the system
// bus (platform/ui/udisks_device_events.h); tests play the events themselves.
#pragma once

#include <functional>

namespace kl {

enum class DeviceChange {
  kDrives,  // a drive appeared or left: the drive lists are to be made again
  kMedia,   // a disc was inserted or ejected in a drive
};

class DeviceEvents {
 public:
  using Handler = std::function<void(DeviceChange)>;
  virtual ~DeviceEvents() = default;
  // From now on calls `handler` on the user-interface thread at each change; a burst of
  // events (a plug brings several) may come as one call.
  virtual void Watch(Handler handler) = 0;
};

}  // namespace kl
