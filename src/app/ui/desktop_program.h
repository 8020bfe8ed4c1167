// The desktop program put together: its start (the drive scan before any window, then the
// windows in their order), the tool windows with the operations behind them, and the main
// window's buttons wired to them. main() hands it the platform; the end-to-end tests hand it an
// emulated drive and scripted boxes, and so drive the very windows a user does.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/ui/desktop_start.h"

namespace kl {

class BinChunker;
class CDExplorerWindow;
class ChunkerDialog;
class DeviceLayer;
class DriveSelectorDialog;
class TCDExplorer;
class TDriveSelectorForm;
class TTrackScanner;
class VisualCueWindow;

class DesktopProgram {
 public:
  // `scanDrives` runs before any window exists and may give no layer (no drives at all).
  // `services.ui`, `services.settings` and `services.desktop` must be set and outlive the
  // program.
  DesktopProgram(ShellServices services,
                 const std::function<std::unique_ptr<DeviceLayer>()>& scanDrives);
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;
  ~DesktopProgram();

  // The file named on the command line, once, as the main window first shows: it joins the
  // layout, whose window then opens; a file that cannot be imported shows its box and no more.
  void OpenFileAtStart(const std::string& file);

  TForm1& MainWindow() { return *windows_.form1; }
  TStatusWindow& StatusWindow() { return *windows_.statusWindow; }
  TStatusPage& StatusPage() { return *windows_.statusPage; }
  VisualCueWindow& VisualCue() { return *visualCue_; }
  // Null without drives (the buttons that need one say so).
  DeviceLayer* Devices() { return devices_.get(); }
  DriveSelectorDialog* DriveSelector() { return selectorDialog_.get(); }
  CDExplorerWindow* CDExplorer() { return explorerWindow_.get(); }

 private:
  ShellServices services_;
  // Declared first, so destroyed last: every window and operation below talks to its drives.
  std::unique_ptr<DeviceLayer> devices_;
  DesktopWindows windows_;
  std::unique_ptr<VisualCueWindow> visualCue_;
  std::unique_ptr<TDriveSelectorForm> selector_;
  std::unique_ptr<DriveSelectorDialog> selectorDialog_;
  std::unique_ptr<BinChunker> chunker_;
  std::unique_ptr<ChunkerDialog> chunkerDialog_;
  std::unique_ptr<TTrackScanner> scanner_;
  // Destroyed before the windows above: a running copy is waited for while they are whole.
  std::unique_ptr<TCDExplorer> explorer_;
  std::unique_ptr<CDExplorerWindow> explorerWindow_;
};

}  // namespace kl
