// Drives and discs that come and go, as udisks2 sees them on the system bus: a drive object
// added or removed under /org/freedesktop/UDisks2/drives is a change of drives, a drive's
// media properties changing is a disc inserted or ejected. A burst of signals is told once.
#pragma once

#include <optional>

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include "platform/device_events.h"

class QDBusMessage;

namespace kl {

class UdisksDeviceEvents : public QObject, public DeviceEvents {
  Q_OBJECT

 public:
  // The system bus, unless a test gives its own.
  UdisksDeviceEvents();
  explicit UdisksDeviceEvents(const QDBusConnection& bus);

  void Watch(Handler handler) override;
  // A change heard and not yet told.
  bool Pending() const { return pending_.has_value(); }

 private slots:
  void ObjectsChanged(const QDBusMessage& message);
  void PropertiesChanged(const QDBusMessage& message);

 private:
  void Note(DeviceChange change);
  void Tell();

  QDBusConnection bus_;
  Handler handler_;
  QTimer settle_;
  std::optional<DeviceChange> pending_;
};

}  // namespace kl
