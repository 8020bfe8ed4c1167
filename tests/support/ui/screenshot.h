// The documentation's pictures of the windows: a window test saves a window as it shows it when
// KL_GRAB_DIR names a folder (tools/screenshots.sh sets it), and does nothing otherwise.
#pragma once

#include <QString>
#include <QWidget>

namespace kl::test {

inline bool ScreenshotsWanted() {
  return qEnvironmentVariableIsSet("KL_GRAB_DIR");
}

inline void SaveScreenshot(QWidget& window, const char* fileName) {
  if (!ScreenshotsWanted()) return;
  window.grab().save(qEnvironmentVariable("KL_GRAB_DIR") + "/" + fileName);
}

}  // namespace kl::test
