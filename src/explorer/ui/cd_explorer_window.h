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
  // The Virtual Disc window over the program's virtual drives; the program sets it where it has
  // one. Without it "Virtual Disc..." is not in the Drive Functions menu.
  std::function<void(QWidget* owner)> OpenVirtualDisc;

 public slots:
  void DriveComboBoxChange();
  // The drive list was made again (drives came or went): the list shows it; the drive chosen
  // stays where it is still there, else the first is chosen.
  void DrivesChanged();
  void GetTOC();
  void TrackBrowserClick();
  void CopyTracksClick();
  void CopyDiscClick();
  void EjectCDClick();
  void LoadCDClick();
  void VirtualDiscClick();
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

  QComboBox* driveComboBox_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  QComboBox* speedComboBox_ = nullptr;
  QCheckBox* debugCheckBox_ = nullptr;
  QFrame* listPanel_ = nullptr;
  QTreeWidget* trackList_ = nullptr;
  QFrame* discStatusBar_ = nullptr;
  std::array<QLabel*, 3> discStatusPanels_{};
  QFrame* selectionBar_ = nullptr;
  std::array<QLabel*, 3> selectionPanels_{};

  QMenuBar* menuBar_ = nullptr;
  QAction* refreshItem_ = nullptr;
  QAction* trackBrowserItem_ = nullptr;
  QAction* copyTracksItem_ = nullptr;
  QAction* copyDiscItem_ = nullptr;
  QAction* tocItem_ = nullptr;
  QAction* tocFullItem_ = nullptr;
  QMenu* addressFormatMenu_ = nullptr;
  QAction* msfItem_ = nullptr;
  QAction* lbaItem_ = nullptr;
  QAction* legacySupportItem_ = nullptr;
  QAction* wavItem_ = nullptr;
  QAction* rawPcmItem_ = nullptr;
  QAction* mode1CookedItem_ = nullptr;
  QAction* mode1RawItem_ = nullptr;
  QAction* mode2CookedItem_ = nullptr;
  QAction* mode2RawItem_ = nullptr;
  QAction* mode2Form1Item_ = nullptr;
  QAction* subQItem_ = nullptr;
  QAction* ejectItem_ = nullptr;
  QAction* loadItem_ = nullptr;
  QAction* virtualDiscItem_ = nullptr;
};

}  // namespace kl
