// The desktop program's start: the drive scan with its boxes before any window, then the
// windows in their fixed order, then the main window shown.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devinfo/ui/device_information_form.h"
#include "isobuilder/ui/file_system_builder_form.h"
#include "platform/ui/qt_ui_thread.h"
#include "shell/ui/about_form.h"
#include "shell/ui/main_window.h"
#include "status/status_page.h"
#include "status/ui/status_window.h"

namespace kl {

struct DesktopWindows {
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TDeviceInformationForm> deviceInformationForm;
  std::unique_ptr<QtUiThread> uiThread;
  std::unique_ptr<TAboutForm> aboutForm;
  std::unique_ptr<TFileSystemBuilderForm> fileSystemBuilderForm;
  std::unique_ptr<TStatusWindow> statusWindow;
  // StatusPage: the one status model of every long operation, shown by statusWindow.
  std::unique_ptr<TStatusPage> statusPage;
  // The object names of the windows in the order they were created.
  std::vector<std::string> creationOrder;
};

// `scanDrives` runs first, while no window exists, and hands back the drives it found (null for
// none), which must outlive the windows; `services.desktop` and `services.settings` must be set
// and outlive the windows as well.
DesktopWindows StartDesktop(ShellServices services,
                            const std::function<const TDriveList*()>& scanDrives);

}  // namespace kl
