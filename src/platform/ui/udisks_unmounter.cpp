/*
 * Asks udisks2 to unmount a block device and returns nothing on success, else the error's text.
 * The device name becomes an object path, and one blocking call goes to it, so the calling thread
 * can be held for the whole timeout.
 */
#include "platform/ui/udisks_unmounter.h"

#include <QDBusMessage>
#include <QVariantMap>

#include "platform/ui/qt_text.h"

namespace kl {

namespace {

constexpr char kUdisksService[] = "org.freedesktop.UDisks2";
constexpr char kFilesystemInterface[] = "org.freedesktop.UDisks2.Filesystem";
// Long enough for the user to answer polkit's password prompt.
constexpr int kUnmountTimeoutMs = 120'000;

}  // namespace

QString UdisksBlockObject(std::string_view device) {
  const size_t slash = device.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? device : device.substr(slash + 1);
  // udisks2 writes every byte of the kernel's name that D-Bus paths do not allow as _xx.
  QString path = "/org/freedesktop/UDisks2/block_devices/";
  for (const char c : name) {
    // A plain char may be negative for bytes above 0x7f, which would not give two hex digits.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9')) {
      path += QChar(byte);
    } else {
      // The underscore is escaped too, as it starts an escape: "dm-0" becomes "dm_2d0" and "a_b"
      // becomes "a_5fb".
      path += QString("_%1").arg(byte, 2, 16, QChar('0'));
    }
  }
  return path;
}

std::optional<std::string> UdisksUnmounter::Unmount(std::string_view device) {
  if (!bus_) bus_ = QDBusConnection::systemBus();
  if (!bus_->isConnected()) return "the system bus cannot be reached";
  QDBusMessage call = QDBusMessage::createMethodCall(kUdisksService, UdisksBlockObject(device),
                                                     kFilesystemInterface, "Unmount");
  call << QVariantMap();
  call.setInteractiveAuthorizationAllowed(true);
  const QDBusMessage reply = bus_->call(call, QDBus::Block, kUnmountTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return std::nullopt;
  // The error's name stands in for an empty message, so that the failure still has something to
  // show.
  const QString reason = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
  return reason.toStdString();
}

}  // namespace kl
