// What the desktop shows of a long operation outside the program's windows: a notification
// when it ends, and its progress on the program's taskbar entry. The desktop program talks to
// the session bus (platform/ui/qt_desktop_notifier.h); without a desktop nothing shows.
#pragma once

#include <optional>
#include <string_view>

namespace kl {

class DesktopNotifier {
 public:
  virtual ~DesktopNotifier() = default;
  // A notification in the desktop's notification area.
  virtual void Notify(std::string_view summary, std::string_view body) = 0;
  // The share done, 0 ... 1, on the taskbar entry; nothing takes the progress away.
  virtual void SetTaskbarProgress(std::optional<double> fraction) = 0;
};

}  // namespace kl
