/*
 * Hands web addresses and folders to the desktop's own handlers. Both methods return true on
 * failure, the reverse of openUrl, and an address that fails IsWebAddress or strict parsing is not
 * passed on.
 */
#include "platform/ui/qt_desktop.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace kl {

bool QtDesktop::OpenWebAddress(std::string_view address) {
  if (!IsWebAddress(address)) return true;
  const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                 QUrl::StrictMode);
  if (!url.isValid()) return true;
  return !QDesktopServices::openUrl(url);
}

bool QtDesktop::OpenFolder(const std::filesystem::path& dir) {
  return !QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(dir.string())));
}

}  // namespace kl
