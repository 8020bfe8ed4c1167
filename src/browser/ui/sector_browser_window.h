// What the two "Track Browser" windows share, the layout track's and the disc's: the sector
// controls, the mode and autodetection boxes, the display options and the dump. The window
// that derives owns the SectorBrowser and the source it reads, and adds the controls of its
// own; every handler is one call to the browser, after which the widgets show it again.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace kl {

class SectorBrowser;
class UiServices;

class SectorBrowserWindow : public QDialog {
  Q_OBJECT

 public:
  ~SectorBrowserWindow() override;

  const SectorBrowser& Browser() const { return *browser_; }

  QLabel* CurrentSector = nullptr;
  QLineEdit* CurrentSectorEdit = nullptr;
  QPushButton* RefreshButton = nullptr;
  QPushButton* IncButton = nullptr;
  QPushButton* DecButton = nullptr;
  QLabel* SectorBytes = nullptr;
  QComboBox* ModeComboBox = nullptr;
  QCheckBox* AutoSectorModeCheckBox = nullptr;
  QPlainTextEdit* RichEdit = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QCheckBox* SyncCheckBox = nullptr;
  QCheckBox* HeaderCheckBox = nullptr;
  QCheckBox* SubHeaderCheckBox = nullptr;
  QCheckBox* DataCheckBox = nullptr;
  QCheckBox* EDCECCCheckBox = nullptr;
  QCheckBox* SubQChannelCheckBox = nullptr;
  QCheckBox* ScrambleCheckBox = nullptr;

 public slots:
  void IncButtonClick();
  void DecButtonClick();
  void RefreshButtonClick();
  void ModeComboBoxChange(int index);
  void AutoSectorModeCheckBoxClick();
  void RedrawOnCheckBoxClick();

 protected:
  SectorBrowserWindow(UiServices& ui, const char* objectName, QWidget* parent);

  // Once, from the deriving window's constructor, when the browser it owns exists; the widgets
  // show its state from then on.
  void Attach(SectorBrowser& browser);

  // Where a window puts its own controls: into the row of sector controls before the mode box,
  // or as a row of its own between that row and the dump.
  void AddBeforeMode(QWidget* widget);
  void AddRow(QLayout* row);

  // The browser's state into the widgets, without their signals.
  void ShowState();
  // The deriving window's own widgets, at the end of every ShowState.
  virtual void ShowOwnState() {}

  void showEvent(QShowEvent* event) override;

 private:
  UiServices& ui_;
  SectorBrowser* browser_ = nullptr;
  QHBoxLayout* sectorRow_ = nullptr;
  QVBoxLayout* ownRows_ = nullptr;
  // The read failure already reported: a redraw that fails the same way again does not ask the
  // user to answer the same box once more.
  std::string reportedError_;
};

}  // namespace kl
