#include <QApplication>
#include <QProcess>
#include <QStringList>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "app/cli/program_drives.h"
#include "app/ui/desktop_program.h"
#include "platform/clock.h"
#include "platform/interrupt_signal.h"
#include "platform/mounted_disc.h"
#include "platform/settings.h"
#include "platform/ui/qt_desktop.h"
#include "platform/ui/qt_ui_services.h"
#include "platform/ui/udisks_device_events.h"
#include "platform/ui/udisks_unmounter.h"
#include "shell/file_associations.h"

int main(int argc, char** argv) {
  if (const auto answered = kl::AnswerDesktopInfoRequest(argc, argv, std::cout)) return *answered;
  // Before Qt starts its threads, so that they inherit the mask: Ctrl-C in the terminal still
  // ends the program, but never interrupts a thread that waits for a drive.
  kl::RouteInterruptsToOwnThread([] { return false; });
  QApplication app(argc, argv);
  QApplication::setApplicationName("kestralune");
  QApplication::setApplicationVersion(KL_VERSION_TEXT);
  // Qt has taken its own options (-style, -platform, ...) out of the list by now.
  const QStringList arguments = QApplication::arguments();
  std::vector<std::string> words;
  for (qsizetype i = 1; i < arguments.size(); ++i) words.push_back(arguments[i].toStdString());
  const kl::DesktopArguments args = kl::ParseDesktopCommandLine(words);
  if (!args.error.empty()) {
    std::cerr << QApplication::applicationName().toStdString() << ": " << args.error << '\n';
    return kl::kExitUsage;
  }

  kl::QtUiServices ui;
  kl::SystemClock clock;
  const std::unique_ptr<kl::Settings> settings = kl::OpenUserSettings();
  kl::QtDesktop desktop;
  kl::ShellServices services;
  services.ui = &ui;
  services.settings = settings.get();
  services.desktop = &desktop;
  kl::UdisksUnmounter unmounter;
  services.offerUnmount = [&ui, &unmounter](const std::string& device) {
    return kl::OfferUnmount(device, kl::ReadOwnMountInfo(), kl::BlockDeviceNumber(device), ui,
                            unmounter);
  };
  services.associateFileTypes = [] {
    kl::WriteFileAssociations(kl::UserDataHome(),
                              QCoreApplication::applicationFilePath().toStdString(),
                              kl::SystemDataDirs(), [](const std::filesystem::path& mimeDir) {
                                // The desktop's own tool, given the folder as one argument
                                // and no shell; where it is missing nothing is said.
                                QProcess::startDetached("update-mime-database",
                                                        {QString::fromStdString(mimeDir.string())});
                              });
  };
  // The drives are found before any window exists, so the start's boxes come first.
  kl::DesktopProgram program(services, [&] {
    kl::ProgramDrives drives = kl::StartProgramDrives(clock, args.globals, *settings);
    if (!drives.virtualDriveError.empty()) ui.Error(drives.virtualDriveError);
    ui.Show(drives.notices);
    return drives;
  });
  // A USB recorder plugged in or removed, a disc inserted or ejected, as udisks2 sees them.
  kl::UdisksDeviceEvents deviceEvents;
  program.WatchDevices(deviceEvents);
  if (args.file) program.OpenFileAtStart(*args.file);
  return QApplication::exec();
}
