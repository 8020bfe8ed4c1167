// The "CD Explorer" window: the widgets of TCDExplorer. The explorer keeps the rows, the
// selection and the copies; the menus' check marks are copied into its options before each
// command, and the list and status bars show it again after each.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "browser/track_browser.h"
#include "scsi/drive_data.h"

namespace kl {

class TCDExplorer;
class UiServices;

class CDExplorerWindow : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 576;
  static constexpr int kClientHeight = 432;

  // Fills the drive list and chooses the first drive (FormCreate). The explorer and the drive
  // list must outlive the window.
  CDExplorerWindow(TCDExplorer& explorer, UiServices& ui, const TDriveList& drives,
                   QWidget* parent = nullptr);
  ~CDExplorerWindow() override;

  TCDExplorer& Explorer() { return explorer_; }

  // The disc track browser over the listed rows, opened at `row`; the program sets it. Without
  // one a double click and "Track Browser" do nothing.
  std::function<void(const std::vector<TrackBrowserEntry>& entries, size_t row, QWidget* owner)>
      OpenTrackBrowser;

  QComboBox* DriveComboBox = nullptr;
  QLabel* Label5 = nullptr;
  QComboBox* ReadingSpeedComboBox = nullptr;
  QCheckBox* Debug = nullptr;
  QFrame* Panel1 = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QFrame* DiscStatusBar = nullptr;
  std::array<QLabel*, 3> DiscStatusPanels{};
  QFrame* StatusBar1 = nullptr;
  std::array<QLabel*, 3> StatusBar1Panels{};

  QMenuBar* MainMenu1 = nullptr;
  QAction* Refresh = nullptr;
  QAction* TrackBrowser = nullptr;
  QAction* CopyTracks = nullptr;
  QAction* CopyDisc = nullptr;
  QAction* TOC = nullptr;
  QAction* TOCFull = nullptr;
  QMenu* AddressReportingFormat = nullptr;
  QAction* MSF = nullptr;
  QAction* LBA = nullptr;
  QAction* LegacySupport = nullptr;
  QAction* WAV = nullptr;
  QAction* RawPCM = nullptr;
  QAction* Mode1Cooked = nullptr;
  QAction* Mode1Raw = nullptr;
  QAction* Mode2Cooked = nullptr;
  QAction* Mode2Raw = nullptr;
  QAction* Mode2Form1 = nullptr;
  QAction* SubQ = nullptr;
  QAction* EjectCD1 = nullptr;
  QAction* LoadCD1 = nullptr;

 public slots:
  void DriveComboBoxChange();
  void GetTOC();
  void TrackBrowserClick();
  void CopyTracksClick();
  void CopyDiscClick();
  void EjectCDClick();
  void LoadCDClick();
  void TOCClick();
  void TOCFullClick();
  // Escape and the title bar's close button close the window like any tool window.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddItem(QMenu* menu, const char* name, std::string_view caption,
                   void (CDExplorerWindow::*slot)() = nullptr);
  // A pair of which exactly one is checked: a click checks it and unchecks its partner.
  void AddPair(QMenu* menu, QAction*& first, const char* firstName, std::string_view firstCaption,
               QAction*& second, const char* secondName, std::string_view secondCaption,
               bool firstChecked);
  struct PanelWidth {
    int width;
    std::string widestText;
  };
  QFrame* AddStatusBar(const char* name, std::array<QLabel*, 3>& panels, const PanelWidth& first,
                       const PanelWidth& second);
  void BuildMenu();
  // Check marks and the hidden Debug box → the explorer's options.
  void StoreOptions();
  // The explorer's rows, selection and panels → the list and the status bars.
  void Reload();
  void ShowPanels();
  void SelectionChanged();
  void SpeedChanged(int index);
  std::vector<TrackBrowserEntry> BrowserEntries() const;

  TCDExplorer& explorer_;
  UiServices& ui_;
  const TDriveList& drives_;
  bool reloading_ = false;
  // Shown again as a copy's status window closes: the drive and speed chosen stay.
  bool returningFromCopy_ = false;
};

}  // namespace kl
