// The desktop seam over the session bus: notifications through org.freedesktop.Notifications,
// taskbar progress through the com.canonical.Unity.LauncherEntry signal that KDE Plasma and
// docks read. Every message is sent without waiting for an answer, and without a bus nothing
// is sent: a notification is never worth a stalled window.
#pragma once

#include <QDBusConnection>
#include <QString>

#include "platform/desktop_notifier.h"

namespace kl {

// The desktop entry the taskbar knows the program by.
inline constexpr char kDesktopFileId[] = "kestralune.desktop";
inline constexpr char kLauncherEntryPath[] = "/com/kestralune/launcher";

class QtDesktopNotifier : public DesktopNotifier {
 public:
  // The session bus, looked up at the first message.
  QtDesktopNotifier() = default;
  explicit QtDesktopNotifier(const QDBusConnection& bus) : bus_(bus) {}

  void Notify(std::string_view summary, std::string_view body) override;
  void SetTaskbarProgress(std::optional<double> fraction) override;

 private:
  QDBusConnection& Bus();

  std::optional<QDBusConnection> bus_;
};

}  // namespace kl
