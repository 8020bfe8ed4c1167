// The desktop program put together in one place: the drive scan with its boxes before any
// window, then the windows in their fixed order, the tool windows with the operations behind
// them, the main window's buttons wired to them and the main window shown. main() hands it the
// platform; the end-to-end tests hand it an emulated drive and scripted boxes, and so drive the
// very windows a user does.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/program_drives.h"
#include "devinfo/ui/device_information_window.h"
#include "isobuilder/ui/file_system_builder_window.h"
#include "platform/device_events.h"
#include "platform/ui/qt_ui_thread.h"
#include "shell/ui/about_window.h"
#include "shell/ui/main_window.h"
#include "status/status_page.h"
#include "status/ui/status_window.h"

namespace kl {

class BinChunker;
class CDExplorerWindow;
class ChunkerDialog;
class DeviceLayer;
class DriveSelectorDialog;
class TCDExplorer;
class RecordingSetup;
class RememberedFolders;
class TTrackScanner;
class VirtualDiscWindow;
class VisualCueWindow;

class DesktopProgram {
 public:
  // `scanDrives` runs before any window exists and may give no layer (no drives at all).
  // `services.ui`, `services.settings` and `services.desktop` must be set and outlive the
  // program.
  DesktopProgram(ShellServices services,
                 const std::function<std::unique_ptr<DeviceLayer>()>& scanDrives);
  // The same over the drives of the program's start (StartProgramDrives), whose virtual drives
  // the Virtual Disc window manages; `startDrives` shows the start's boxes.
  DesktopProgram(ShellServices services, const std::function<ProgramDrives()>& startDrives);
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;
  ~DesktopProgram();

  // The file named on the command line, once, as the main window first shows: it joins the
  // layout, whose window then opens; a file that cannot be imported shows its box and no more.
  void OpenFileAtStart(const std::string& file);
  // From now on, drives that come and go and discs inserted or ejected, as `events` tells
  // them, reach the drive lists and the windows that show a drive or its disc. `events` must
  // outlive the program.
  void WatchDevices(DeviceEvents& events);
  // A change of drives or discs. Never while an operation runs: a change of drives waits for
  // it to end (the rescan would probe drives and renumber them); a disc changed under a
  // running operation is that operation's own.
  void DevicesChanged(DeviceChange change);

  MainWindow& Main() { return *mainWindow_; }
  DeviceInformationWindow& DeviceInformation() { return *deviceInformation_; }
  AboutWindow& About() { return *about_; }
  FileSystemBuilderWindow& FileSystemBuilder() { return *fileSystemBuilder_; }
  StatusWindow& Status() { return *statusWindow_; }
  TStatusPage& StatusPage() { return *statusPage_; }
  VisualCueWindow& VisualCue() { return *visualCue_; }
  // Null without drives (the buttons that need one say so).
  DeviceLayer* Devices() { return devices_.get(); }
  DriveSelectorDialog* DriveSelector() { return selectorDialog_.get(); }
  CDExplorerWindow* CDExplorer() { return explorerWindow_.get(); }
  // Null without virtual drives.
  VirtualDiscWindow* VirtualDisc() { return virtualDisc_.get(); }
  // The object names of the windows in the order they were created.
  const std::vector<std::string>& CreationOrder() const { return creationOrder_; }

 private:
  void CreateWindows();
  void CreateRecordingAndLayout();
  void CreateExplorer();
  void CreateVirtualDisc(const std::vector<VirtualDriveSlot>& drives);
  // Opens the Virtual Disc window over `owner`, hidden meanwhile.
  void OpenVirtualDisc(QWidget* owner);
  void Start(const std::vector<VirtualDriveSlot>& virtualDrives);
  ToolWindows Tools();
  void RescanWhenIdle();
  void Created(const QObject& window);

  ShellServices services_;
  bool rescanWaiting_ = false;
  std::unique_ptr<RememberedFolders> folders_;
  // Declared first, so destroyed last: every window and operation below talks to its drives.
  std::unique_ptr<DeviceLayer> devices_;
  std::unique_ptr<MainWindow> mainWindow_;
  std::unique_ptr<DeviceInformationWindow> deviceInformation_;
  std::unique_ptr<QtUiThread> uiThread_;
  std::unique_ptr<AboutWindow> about_;
  std::unique_ptr<FileSystemBuilderWindow> fileSystemBuilder_;
  std::unique_ptr<StatusWindow> statusWindow_;
  // The one status model of every long operation, shown by statusWindow_.
  std::unique_ptr<TStatusPage> statusPage_;
  std::vector<std::string> creationOrder_;
  std::unique_ptr<VisualCueWindow> visualCue_;
  std::unique_ptr<RecordingSetup> recordingSetup_;
  std::unique_ptr<DriveSelectorDialog> selectorDialog_;
  std::unique_ptr<BinChunker> chunker_;
  std::unique_ptr<ChunkerDialog> chunkerDialog_;
  std::unique_ptr<TTrackScanner> scanner_;
  // Destroyed before the windows above: a running copy is waited for while they are whole.
  std::unique_ptr<TCDExplorer> explorer_;
  std::unique_ptr<CDExplorerWindow> explorerWindow_;
  std::unique_ptr<VirtualDiscWindow> virtualDisc_;
};

}  // namespace kl
