// The "Track Browser" window of a layout track: one stored sector of the track's image file at
// a time, dumped field by field. The SectorBrowser holds the state; every handler is one call
// to it, after which the widgets show it again.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>
#include <string>

#include "formats/track_types.h"

namespace kl {

class FileSectorSource;
class SectorBrowser;
class UiServices;

class FileSectorBrowserWindow : public QDialog {
  Q_OBJECT

 public:
  FileSectorBrowserWindow(UiServices& ui, const TTrackImageData& track, QWidget* parent = nullptr);
  ~FileSectorBrowserWindow() override;

  const SectorBrowser& Browser() const { return *browser_; }

  QLabel* CurrentSector = nullptr;
  QLineEdit* CurrentSectorEdit = nullptr;
  QPushButton* RefreshButton = nullptr;
  QPushButton* IncButton = nullptr;
  QPushButton* DecButton = nullptr;
  QLabel* SectorBytes = nullptr;
  QComboBox* SecSizeComboBox = nullptr;
  QComboBox* ModeComboBox = nullptr;
  QCheckBox* AutoSectorModeCheckBox = nullptr;
  QLabel* ImageFileLabel = nullptr;
  QLabel* FilePosition = nullptr;
  QLabel* FilePositionLabel = nullptr;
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
  void SecSizeComboBoxChange(int index);
  void ModeComboBoxChange(int index);
  void AutoSectorModeCheckBoxClick();
  void RedrawOnCheckBoxClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The browser's state into the widgets, without their signals.
  void ShowState();

  UiServices& ui_;
  std::unique_ptr<FileSectorSource> source_;
  std::unique_ptr<SectorBrowser> browser_;
  // The read failure already reported: a redraw that fails the same way again does not ask the
  // user to answer the same box once more.
  std::string reportedError_;
};

}  // namespace kl
