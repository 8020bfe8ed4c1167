/*
 * Builds D-Bus messages for notifications and taskbar progress and sends both over the one
 * connection that Bus supplies.
 */
#include "platform/ui/qt_desktop_notifier.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include "platform/ui/qt_text.h"

namespace kl {

namespace {

constexpr char kNotificationsService[] = "org.freedesktop.Notifications";
constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";
constexpr char kLauncherEntryInterface[] = "com.canonical.Unity.LauncherEntry";
// Left to the desktop's own choice of how long a notification shows.
constexpr int kDefaultExpiry = -1;

QString DesktopEntryName() {
  QString id = QString::fromLatin1(kDesktopFileId);
  // sizeof counts the terminating null, hence the minus one: 9 - 1 = 8 characters go, and
  // "kestralune.desktop" becomes "kestralune".
  id.chop(int(sizeof(".desktop")) - 1);
  return id;
}

}  // namespace

QDBusConnection& QtDesktopNotifier::Bus() {
  // A connection given to the constructor is kept; otherwise the session bus is looked up once and
  // reused.
  if (!bus_) bus_ = QDBusConnection::sessionBus();
  return *bus_;
}

void QtDesktopNotifier::Notify(std::string_view summary, std::string_view body) {
  QDBusConnection& bus = Bus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath,
                                                     kNotificationsService, "Notify");
  QVariantMap hints;
  hints.insert("desktop-entry", DesktopEntryName());
  // The order and D-Bus types are fixed by the Notify call: the id must be unsigned, so a plain 0
  // would not match, and zero means that no earlier notification is replaced. The empty list
  // offers no action buttons.
  call << QCoreApplication::applicationName() << uint(0) << DesktopEntryName() << ToQString(summary)
       << ToQString(body) << QStringList() << hints << kDefaultExpiry;
  bus.send(call);
}

void QtDesktopNotifier::SetTaskbarProgress(std::optional<double> fraction) {
  QDBusConnection& bus = Bus();
  if (!bus.isConnected()) return;
  QDBusMessage update =
      QDBusMessage::createSignal(kLauncherEntryPath, kLauncherEntryInterface, "Update");
  QVariantMap properties;
  // Without a fraction the bar is hidden and its value sent as 0; 0.5 shows it half full.
  properties.insert("progress", fraction.value_or(0.0));
  properties.insert("progress-visible", fraction.has_value());
  update << QString("application://") + QString::fromLatin1(kDesktopFileId) << properties;
  bus.send(update);
}

}  // namespace kl
