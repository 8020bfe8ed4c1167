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

  QLabel* sectorLabel_ = nullptr;
  QLineEdit* sectorEdit_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
  QPushButton* incButton_ = nullptr;
  QPushButton* decButton_ = nullptr;
  QLabel* sectorBytes_ = nullptr;
  QComboBox* modeComboBox_ = nullptr;
  QCheckBox* autoModeCheckBox_ = nullptr;
  QPlainTextEdit* dump_ = nullptr;
  QGroupBox* displayOptions_ = nullptr;
  QCheckBox* syncCheckBox_ = nullptr;
  QCheckBox* headerCheckBox_ = nullptr;
  QCheckBox* subHeaderCheckBox_ = nullptr;
  QCheckBox* dataCheckBox_ = nullptr;
  QCheckBox* edcEccCheckBox_ = nullptr;
  QCheckBox* subQCheckBox_ = nullptr;
  QCheckBox* scrambleCheckBox_ = nullptr;
};

}  // namespace kl
