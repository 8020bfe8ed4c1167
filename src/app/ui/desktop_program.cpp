#include "app/ui/desktop_program.h"

#include <QTimer>

#include <utility>
#include <vector>

#include "browser/ui/file_sector_browser_window.h"
#include "browser/ui/track_browser_window.h"
#include "explorer/cd_explorer.h"
#include "explorer/ui/cd_explorer_window.h"
#include "layout/bin_chunker.h"
#include "layout/track_scanner.h"
#include "layout/ui/chunker_dialog.h"
#include "layout/ui/visual_cue_window.h"
#include "recording/drive_selector_form.h"
#include "recording/ui/drive_selector_dialog.h"
#include "scsi/device_layer.h"

namespace kl {

DesktopProgram::DesktopProgram(ShellServices services,
                               const std::function<std::unique_ptr<DeviceLayer>()>& scanDrives)
    : services_(services) {
  windows_ = StartDesktop(services, [&] {
    devices_ = scanDrives();
    return devices_ ? &devices_->DriveList() : nullptr;
  });
  UiServices& ui = *services_.ui;
  UiThread& uiThread = *windows_.uiThread;
  TStatusPage& status = *windows_.statusPage;

  // The Visual Cue window and the dialogs and operations its menu starts, all reporting to the
  // one status window.
  visualCue_ = std::make_unique<VisualCueWindow>(ui);
  windows_.creationOrder.push_back(visualCue_->objectName().toStdString());
  VisualCueBurner& burner = *visualCue_->Burner;
  if (devices_) {
    selector_ = std::make_unique<TDriveSelectorForm>(uiThread, ui, status, devices_->Context(),
                                                     devices_->RecorderList());
    selectorDialog_ = std::make_unique<DriveSelectorDialog>(*selector_, visualCue_.get());
    burner.SetDriveSelector(selectorDialog_.get());
  }
  chunker_ = std::make_unique<BinChunker>(uiThread, status, ui);
  chunkerDialog_ = std::make_unique<ChunkerDialog>(*chunker_, visualCue_.get());
  burner.SetChunkerDialog(chunkerDialog_.get());
  scanner_ = std::make_unique<TTrackScanner>(uiThread, status);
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

  // The CD Explorer and its track browser; without a drive the main window refuses them.
  if (devices_ && !devices_->DriveList().empty()) {
    explorer_ = std::make_unique<TCDExplorer>(uiThread, status, ui, devices_->Context());
    explorerWindow_ = std::make_unique<CDExplorerWindow>(*explorer_, ui, devices_->DriveList());
    windows_.creationOrder.push_back(explorerWindow_->objectName().toStdString());
    explorerWindow_->OpenTrackBrowser = [this, &ui](const std::vector<TrackBrowserEntry>& entries,
                                                    size_t row, QWidget* owner) {
      OpenTrackBrowser(ui, devices_->Context(), explorer_->Drive(), entries, row, owner);
    };
  }

  ToolWindows tools;
  tools.visualCue = visualCue_.get();
  tools.cdExplorer = explorerWindow_.get();
  tools.about = windows_.aboutForm.get();
  tools.deviceInformation = windows_.deviceInformationForm.get();
  tools.fileSystemBuilder = windows_.fileSystemBuilderForm.get();
  windows_.form1->SetToolWindows(tools);
}

DesktopProgram::~DesktopProgram() = default;

void DesktopProgram::OpenFileAtStart(const std::string& file) {
  TForm1& form = *windows_.form1;
  if (form.CommandLineDone) return;
  form.CommandLineDone = true;
  QTimer::singleShot(0, &form, [this, &form, file] {
    if (visualCue_->Burner->Layout().ImportTrackFile(file)) return;
    visualCue_->Burner->Reload();
    form.VisualCueClick();
  });
}

}  // namespace kl
