#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/command_line.h"
#include "browser/ui/file_sector_browser_window.h"
#include "explorer/cd_explorer.h"
#include "explorer/ui/cd_explorer_window.h"
#include "layout/bin_chunker.h"
#include "layout/track_scanner.h"
#include "layout/ui/chunker_dialog.h"
#include "layout/ui/visual_cue_window.h"
#include "platform/clock.h"
#include "platform/interrupt_signal.h"
#include "platform/settings.h"
#include "platform/ui/qt_desktop.h"
#include "platform/ui/qt_ui_services.h"
#include "recording/drive_selector_form.h"
#include "recording/ui/drive_selector_dialog.h"
#include "scsi/device_layer.h"
#include "shell/file_associations.h"
#include "shell/ui/desktop_start.h"
#include "vdrive/emulated_adapter.h"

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

  // The drives are found before any window exists, so the layer's boxes come first.
  kl::QtUiServices ui;
  kl::SystemClock clock;
  std::unique_ptr<kl::ScsiTransport> emulated;
  if (!args.globals.virtualDrives.empty()) {
    const std::vector<std::filesystem::path> dirs(args.globals.virtualDrives.begin(),
                                                  args.globals.virtualDrives.end());
    std::string error;
    emulated = kl::MakeEmulatedAdapter(dirs, &error);
    if (!emulated) ui.Error(error);
  }
  std::unique_ptr<kl::DeviceLayer> devices;
  const std::unique_ptr<kl::Settings> settings = kl::OpenUserSettings();
  kl::QtDesktop desktop;
  kl::ShellServices services;
  services.ui = &ui;
  services.settings = settings.get();
  services.desktop = &desktop;
  services.associateFileTypes = [] {
    kl::WriteFileAssociations(kl::UserDataHome(),
                              QCoreApplication::applicationFilePath().toStdString(),
                              kl::SystemDataDirs());
  };
  const kl::DesktopWindows windows = kl::StartDesktop(services, [&] {
    devices = kl::StartDeviceLayer(ui, clock, std::move(emulated));
    return devices ? &devices->DriveList() : nullptr;
  });

  // The Visual Cue window and the dialogs and operations its menu starts, all reporting to the
  // one status window.
  kl::VisualCueWindow visualCue(ui);
  std::unique_ptr<kl::TDriveSelectorForm> selector;
  std::unique_ptr<kl::DriveSelectorDialog> selectorDialog;
  if (devices) {
    selector = std::make_unique<kl::TDriveSelectorForm>(
        *windows.uiThread, ui, *windows.statusPage, devices->Context(), devices->RecorderList());
    selectorDialog = std::make_unique<kl::DriveSelectorDialog>(*selector, &visualCue);
    visualCue.Burner->SetDriveSelector(selectorDialog.get());
  }
  kl::BinChunker chunker(*windows.uiThread, *windows.statusPage, ui);
  kl::ChunkerDialog chunkerDialog(chunker, &visualCue);
  visualCue.Burner->SetChunkerDialog(&chunkerDialog);
  kl::TTrackScanner scanner(*windows.uiThread, *windows.statusPage);
  visualCue.Burner->ScanTrack = [&scanner, &visualCue](const kl::VisualCueLayout& layout) {
    scanner.ScanTracks([&visualCue](bool visible) { visualCue.setVisible(visible); }, layout.Rows(),
                       layout.SelectedDataSectors());
  };
  visualCue.Burner->OpenSectorBrowser = [&ui](const kl::TTrackImageData& track, QWidget* owner) {
    kl::FileSectorBrowserWindow browser(ui, track, owner);
    owner->hide();
    browser.exec();
    owner->show();
  };
  // The CD Explorer, over the first drive found; without a drive the main window refuses it.
  std::unique_ptr<kl::TCDExplorer> explorer;
  std::unique_ptr<kl::CDExplorerWindow> explorerWindow;
  if (devices && !devices->DriveList().empty()) {
    explorer = std::make_unique<kl::TCDExplorer>(*windows.uiThread, *windows.statusPage, ui,
                                                 devices->Context());
    explorerWindow = std::make_unique<kl::CDExplorerWindow>(*explorer, ui, devices->DriveList());
  }
  kl::ToolWindows tools;
  tools.visualCue = &visualCue;
  tools.cdExplorer = explorerWindow.get();
  tools.about = windows.aboutForm.get();
  tools.deviceInformation = windows.deviceInformationForm.get();
  tools.fileSystemBuilder = windows.fileSystemBuilderForm.get();
  windows.form1->SetToolWindows(tools);

  // The file named on the command line, once, as the main window first shows: it joins the
  // layout, whose window then opens; a file that cannot be imported shows its box and no more.
  if (args.file && !windows.form1->CommandLineDone) {
    windows.form1->CommandLineDone = true;
    QTimer::singleShot(0, windows.form1.get(),
                       [&visualCue, form = windows.form1.get(), file = *args.file] {
                         if (visualCue.Burner->Layout().ImportTrackFile(file)) return;
                         visualCue.Burner->Reload();
                         form->VisualCueClick();
                       });
  }
  return QApplication::exec();
}
