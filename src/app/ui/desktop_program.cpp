#include "app/ui/desktop_program.h"

#include <QTimer>

#include <cstdio>
#include <utility>
#include <vector>

#include "browser/ui/file_sector_browser_window.h"
#include "browser/ui/track_browser_window.h"
#include "explorer/burn_verifier.h"
#include "explorer/cd_explorer.h"
#include "explorer/ui/cd_explorer_window.h"
#include "layout/bin_chunker.h"
#include "layout/track_scanner.h"
#include "layout/ui/chunker_dialog.h"
#include "layout/ui/visual_cue_window.h"
#include "platform/remembered_folders.h"
#include "platform/ui/window_place.h"
#include "recording/drive_selector_form.h"
#include "recording/ui/drive_selector_dialog.h"
#include "scsi/device_layer.h"
#include "shell/app_texts.h"
#include "vdrive/ui/virtual_disc_window.h"
#include "vdrive/virtual_disc_texts.h"

namespace kl {

DesktopProgram::DesktopProgram(ShellServices services,
                               const std::function<std::unique_ptr<DeviceLayer>()>& scanDrives)
    : services_(std::move(services)) {
  // The save prompts of every window open where their last answer was.
  folders_ = std::make_unique<RememberedFolders>(*services_.ui, *services_.settings);
  services_.ui = folders_.get();
  // The drive scan's boxes come before any window.
  devices_ = scanDrives();
  Start({});
}

DesktopProgram::DesktopProgram(ShellServices services,
                               const std::function<ProgramDrives()>& startDrives)
    : services_(std::move(services)) {
  ProgramDrives drives = startDrives();
  devices_ = std::move(drives.layer);
  Start(drives.virtualDrives);
}

void DesktopProgram::Start(const std::vector<VirtualDriveSlot>& virtualDrives) {
  if (!services_.haveDrives) {
    services_.haveDrives = [this] { return devices_ && !devices_->DriveList().empty(); };
  }
  CreateWindows();
  CreateRecordingAndLayout();
  CreateExplorer();
  CreateVirtualDisc(virtualDrives);

  mainWindow_->SetToolWindows(Tools());
  // Every window comes back where it was left, at its size, also in the next run.
  for (QWidget* window :
       {static_cast<QWidget*>(mainWindow_.get()), static_cast<QWidget*>(deviceInformation_.get()),
        static_cast<QWidget*>(about_.get()), static_cast<QWidget*>(fileSystemBuilder_.get()),
        static_cast<QWidget*>(statusWindow_.get()), static_cast<QWidget*>(visualCue_.get()),
        static_cast<QWidget*>(explorerWindow_.get()), static_cast<QWidget*>(selectorDialog_.get()),
        static_cast<QWidget*>(chunkerDialog_.get())}) {
    if (window) RememberPlacement(*window, *services_.settings);
  }
  mainWindow_->show();
}

DesktopProgram::~DesktopProgram() = default;

ToolWindows DesktopProgram::Tools() {
  ToolWindows tools;
  tools.visualCue = visualCue_.get();
  tools.cdExplorer = explorerWindow_.get();
  tools.about = about_.get();
  tools.deviceInformation = deviceInformation_.get();
  tools.fileSystemBuilder = fileSystemBuilder_.get();
  if (virtualDisc_) tools.virtualDisc = [this](QWidget* owner) { OpenVirtualDisc(owner); };
  return tools;
}

void DesktopProgram::WatchDevices(DeviceEvents& events) {
  events.Watch([this](DeviceChange change) { DevicesChanged(change); });
}

void DesktopProgram::DevicesChanged(DeviceChange change) {
  if (!devices_) return;
  if (change == DeviceChange::kDrives) {
    RescanWhenIdle();
    return;
  }
  if (statusPage_->Shown()) return;
  if (explorerWindow_ && explorerWindow_->isVisible()) explorerWindow_->GetTOC();
  if (deviceInformation_->isVisible()) deviceInformation_->DeviceComboBoxChange();
}

void DesktopProgram::RescanWhenIdle() {
  // The status window shows from an operation's start until the user closes it.
  if (statusPage_->Shown()) {
    if (rescanWaiting_) return;
    rescanWaiting_ = true;
    QTimer::singleShot(1000, mainWindow_.get(), [this] {
      rescanWaiting_ = false;
      RescanWhenIdle();
    });
    return;
  }
  // What the scan would tell (a drive another program holds is listed unprobed) was told at
  // start; a drive plugged in is not worth a box, its line in the lists says enough.
  (void)devices_->Rescan();
  deviceInformation_->DrivesChanged();
  if (explorerWindow_) {
    explorerWindow_->DrivesChanged();
  } else if (!devices_->DriveList().empty()) {
    CreateExplorer();
    RememberPlacement(*explorerWindow_, *services_.settings);
    mainWindow_->SetToolWindows(Tools());
  }
  if (visualCue_) visualCue_->Burner().SetRecorderCount(devices_->RecorderList().size());
}

void DesktopProgram::Created(const QObject& window) {
  creationOrder_.push_back(window.objectName().toStdString());
}

// The windows of the program's start, in their fixed order. The Visual Cue and CD Explorer
// windows come after the status page: the operations behind them report to it.
void DesktopProgram::CreateWindows() {
  static const TDriveList kNoDrives;
  const TDriveList& drives = devices_ ? devices_->DriveList() : kNoDrives;
  uiThread_ = std::make_unique<QtUiThread>();
  mainWindow_ = std::make_unique<MainWindow>(services_);
  Created(*mainWindow_);
  deviceInformation_ = std::make_unique<DeviceInformationWindow>(drives);
  Created(*deviceInformation_);
  const std::string homePage =
      services_.settings->Read(kHomePageKey).value_or(std::string(kDefaultHomePage));
  about_ = std::make_unique<AboutWindow>(*services_.desktop, *services_.ui, homePage);
  Created(*about_);
  fileSystemBuilder_ = std::make_unique<FileSystemBuilderWindow>(*services_.ui, *uiThread_);
  Created(*fileSystemBuilder_);
  statusWindow_ = std::make_unique<StatusWindow>();
  // The page's title is the status window's own, which it gets back after every operation.
  statusPage_ =
      std::make_unique<TStatusPage>(*uiThread_, *statusWindow_, std::string(kStatusWindowCaption));
  statusWindow_->SetPage(statusPage_.get());
  Created(*statusWindow_);
}

// The Visual Cue window and the dialogs and operations its menu starts, all reporting to the
// one status window. Its burn opens the recording setup with the layout's plan.
void DesktopProgram::CreateRecordingAndLayout() {
  UiServices& ui = *services_.ui;
  visualCue_ = std::make_unique<VisualCueWindow>(ui);
  Created(*visualCue_);
  VisualCueBurner& burner = visualCue_->Burner();
  if (devices_) {
    recordingSetup_ =
        std::make_unique<RecordingSetup>(*uiThread_, ui, *statusPage_, devices_->Context(),
                                         devices_->RecorderList(), services_.settings);
    recordingSetup_->OfferUnmount = services_.offerUnmount;
    recordingSetup_->AllDrives = &devices_->DriveList();
    recordingSetup_->ProbeAgain = [this](std::string_view address,
                                         std::vector<BoxNotice>& notices) {
      return devices_->ProbeAgain(address, notices);
    };
    recordingSetup_->Verifier = [this](const BurnedDisc& disc) {
      return std::make_unique<BurnVerifier>(*uiThread_, *statusPage_, *services_.ui,
                                            devices_->Context(), disc);
    };
    selectorDialog_ = std::make_unique<DriveSelectorDialog>(*recordingSetup_, visualCue_.get());
    burner.SetRecorderCount(devices_->RecorderList().size());
    burner.BurnLayout = [this](RecordingPlan plan, QWidget* owner) {
      recordingSetup_->Plan = std::move(plan);
      recordingSetup_->OwnerForm = [owner](bool visible) { owner->setVisible(visible); };
      selectorDialog_->exec();
    };
  }
  chunker_ = std::make_unique<BinChunker>(*uiThread_, *statusPage_, ui);
  chunkerDialog_ = std::make_unique<ChunkerDialog>(*chunker_, visualCue_.get());
  burner.SetChunkerDialog(chunkerDialog_.get());
  scanner_ = std::make_unique<TTrackScanner>(*uiThread_, *statusPage_);
  burner.ScanTrack = [this](const VisualCueLayout& layout) {
    scanner_->ScanTracks([this](bool visible) { visualCue_->setVisible(visible); }, layout.Rows(),
                         layout.SelectedDataSectors());
  };
  burner.OpenSectorBrowser = [&ui](const TTrackImageData& track, QWidget* owner) {
    FileSectorBrowserWindow browser(ui, track, owner);
    owner->hide();
    browser.exec();
    owner->show();
  };
}

// The CD Explorer and its track browser; without a drive the main window refuses them.
void DesktopProgram::CreateExplorer() {
  if (!devices_ || devices_->DriveList().empty()) return;
  UiServices& ui = *services_.ui;
  explorer_ = std::make_unique<TCDExplorer>(*uiThread_, *statusPage_, ui, devices_->Context());
  explorerWindow_ = std::make_unique<CDExplorerWindow>(*explorer_, ui, devices_->DriveList());
  Created(*explorerWindow_);
  explorerWindow_->OpenTrackBrowser = [this, &ui](const std::vector<TrackBrowserEntry>& entries,
                                                  size_t row, QWidget* owner) {
    OpenTrackBrowser(ui, devices_->Context(), explorer_->Drive(), entries, row, owner);
  };
}

// The Virtual Disc window over the program's virtual drives, reached from the main window's
// menu, the device information and the CD Explorer's Drive Functions.
void DesktopProgram::CreateVirtualDisc(const std::vector<VirtualDriveSlot>& drives) {
  if (!devices_ || drives.empty()) return;
  std::vector<VirtualDiscEntry> entries;
  for (const VirtualDriveSlot& slot : drives) {
    char address[8];
    std::snprintf(address, sizeof address, "%.2X:%.2X", slot.haId, slot.target);
    const TDriveListEntry* listed = devices_->FindDrive(address);
    entries.push_back(
        {listed ? listed->text : slot.dir.string(),
         kl::VirtualDisc(slot.dir, DriveTray{devices_->Context(), slot.haId, slot.target})});
  }
  virtualDisc_ =
      std::make_unique<VirtualDiscWindow>(*services_.ui, *services_.desktop, std::move(entries));
  Created(*virtualDisc_);
  auto open = [this](QWidget* owner) { OpenVirtualDisc(owner); };
  deviceInformation_->SetVirtualDiscAction(kVirtualDiscMenuItem, open);
  if (explorerWindow_) explorerWindow_->OpenVirtualDisc = open;
}

void DesktopProgram::OpenVirtualDisc(QWidget* owner) {
  const bool ownerShown = owner && owner->isVisible();
  if (ownerShown) owner->hide();
  virtualDisc_->exec();
  if (ownerShown) owner->show();
}

void DesktopProgram::OpenFileAtStart(const std::string& file) {
  MainWindow& main = *mainWindow_;
  if (main.CommandLineDone) return;
  main.CommandLineDone = true;
  // The Visual Cue window comes in the main window's place: the main window is not to be seen
  // behind it, not even for the moment before the file is imported.
  main.hide();
  QTimer::singleShot(0, &main, [this, &main, file] {
    if (visualCue_->Burner().Layout().ImportTrackFile(file)) {
      main.show();
      return;
    }
    visualCue_->Burner().Reload();
    main.VisualCueClick();
  });
}

}  // namespace kl
