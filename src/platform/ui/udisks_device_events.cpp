/*
 * Turns udisks2's D-Bus signals into one DeviceChange for the handler. Watch connects two slots,
 * which pick out the signals about drives and pass them to Note. Note keeps a single pending
 * change and restarts a one-shot timer, and Tell hands the change over once the signals pause. The
 * timer needs a running Qt event loop on this object's thread.
 */
#include "platform/ui/udisks_device_events.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace kl {

namespace {

constexpr char kUdisksService[] = "org.freedesktop.UDisks2";
constexpr char kUdisksRoot[] = "/org/freedesktop/UDisks2";
constexpr char kDrivesPrefix[] = "/org/freedesktop/UDisks2/drives/";
constexpr char kDriveInterface[] = "org.freedesktop.UDisks2.Drive";
// A plug brings the drive, its block devices and their properties within moments.
constexpr int kSettleMs = 300;

}  // namespace

UdisksDeviceEvents::UdisksDeviceEvents() : UdisksDeviceEvents(QDBusConnection::systemBus()) {}

UdisksDeviceEvents::UdisksDeviceEvents(const QDBusConnection& bus) : bus_(bus) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, &UdisksDeviceEvents::Tell);
}

void UdisksDeviceEvents::Watch(Handler handler) {
  handler_ = std::move(handler);
  // Without a bus the handler is kept but no signal reaches it; the caller is not told.
  if (!bus_.isConnected()) return;
  for (const char* signal : {"InterfacesAdded", "InterfacesRemoved"}) {
    bus_.connect(kUdisksService, kUdisksRoot, "org.freedesktop.DBus.ObjectManager", signal, this,
                 SLOT(ObjectsChanged(QDBusMessage)));
  }
  // The empty path matches every object, as each drive sends this signal from its own path; the
  // slot filters by path instead.
  bus_.connect(kUdisksService, QString(), "org.freedesktop.DBus.Properties", "PropertiesChanged",
               this, SLOT(PropertiesChanged(QDBusMessage)));
}

void UdisksDeviceEvents::ObjectsChanged(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  if (arguments.isEmpty()) return;
  const QString object = arguments[0].value<QDBusObjectPath>().path();
  if (object.startsWith(kDrivesPrefix)) Note(DeviceChange::kDrives);
}

void UdisksDeviceEvents::PropertiesChanged(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  if (arguments.size() < 2 || !message.path().startsWith(kDrivesPrefix)) return;
  if (arguments[0].toString() != kDriveInterface) return;
  const QVariantMap changed = qdbus_cast<QVariantMap>(arguments[1]);
  for (const char* property : {"MediaAvailable", "Media", "TimeMediaDetected"}) {
    if (changed.contains(property)) {
      Note(DeviceChange::kMedia);
      return;
    }
  }
}

void UdisksDeviceEvents::Note(DeviceChange change) {
  // A change of drives covers a change of discs.
  if (!pending_ || change == DeviceChange::kDrives) pending_ = change;
  // Starting a running timer begins its wait again: signals at 0, 100 and 250 ms are told once, at
  // about 550 ms.
  settle_.start();
}

void UdisksDeviceEvents::Tell() {
  if (!pending_) return;
  const DeviceChange change = *pending_;
  // Cleared before the handler runs, so that a change noted during the handler stays pending for
  // the next Tell.
  pending_.reset();
  if (handler_) handler_(change);
}

}  // namespace kl
