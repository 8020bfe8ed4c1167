/*
 * Starts the desktop program: scans for drives, creates the windows and the status page, hands the
 * tool windows to the main window and shows it. The objects refer to one another by raw pointers
 * and references, while the returned DesktopWindows owns them; moving it leaves them where they
 * are in memory.
 */
#include "shell/ui/desktop_start.h"

#include <QGuiApplication>

#include "shell/app_texts.h"

namespace kl {

DesktopWindows StartDesktop(ShellServices services,
                            const std::function<const TDriveList*()>& scanDrives) {
  // Static, because `drives` may refer to it and haveDrives keeps that reference after this call
  // returns.
  static const TDriveList kNoDrives;
  const TDriveList* found = scanDrives();
  const TDriveList& drives = found ? *found : kNoDrives;
  // Set before form1 is given the services; the list is looked at anew on each call.
  if (!services.haveDrives) services.haveDrives = [&drives] { return !drives.empty(); };
  DesktopWindows windows;
  windows.uiThread = std::make_unique<QtUiThread>();
  windows.form1 = std::make_unique<TForm1>(services);
  windows.creationOrder.push_back(windows.form1->objectName().toStdString());
  // The Visual Cue and CD Explorer windows come after the status page: the operations behind
  // them report to it, and the program creates them once it exists.
  windows.deviceInformationForm = std::make_unique<TDeviceInformationForm>(drives);
  windows.creationOrder.push_back(windows.deviceInformationForm->objectName().toStdString());
  const std::string homePage =
      services.settings->Read(kHomePageKey).value_or(std::string(kDefaultHomePage));
  windows.aboutForm = std::make_unique<TAboutForm>(*services.desktop, homePage);
  windows.creationOrder.push_back(windows.aboutForm->objectName().toStdString());
  windows.fileSystemBuilderForm =
      std::make_unique<TFileSystemBuilderForm>(*services.ui, *windows.uiThread);
  windows.creationOrder.push_back(windows.fileSystemBuilderForm->objectName().toStdString());
  windows.statusWindow = std::make_unique<TStatusWindow>();
  // The page takes a reference to the window, so the window is made first and learns of its page
  // afterwards.
  windows.statusPage =
      std::make_unique<TStatusPage>(*windows.uiThread, *windows.statusWindow,
                                    QGuiApplication::applicationDisplayName().toStdString());
  windows.statusWindow->SetPage(windows.statusPage.get());
  windows.creationOrder.push_back(windows.statusWindow->objectName().toStdString());
  ToolWindows tools;
  tools.about = windows.aboutForm.get();
  tools.deviceInformation = windows.deviceInformationForm.get();
  tools.fileSystemBuilder = windows.fileSystemBuilderForm.get();
  // Done before show(), so that no click can come before the tools are known.
  windows.form1->SetToolWindows(tools);
  windows.form1->show();
  return windows;
}

}  // namespace kl
