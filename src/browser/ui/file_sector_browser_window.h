// The "Track Browser" window of a layout track: one stored sector of the track's image file at
// a time, dumped field by field, with the stored size to choose and the file position shown.
#pragma once

#include <QComboBox>
#include <QLabel>

#include <memory>

#include "browser/ui/sector_browser_window.h"
#include "formats/track_types.h"

namespace kl {

class FileSectorSource;

class FileSectorBrowserWindow : public SectorBrowserWindow {
  Q_OBJECT

 public:
  FileSectorBrowserWindow(UiServices& ui, const TTrackImageData& track, QWidget* parent = nullptr);
  ~FileSectorBrowserWindow() override;

 public slots:
  void SecSizeComboBoxChange(int index);

 protected:
  void ShowOwnState() override;

 private:
  std::unique_ptr<FileSectorSource> source_;
  std::unique_ptr<SectorBrowser> browser_;

  QComboBox* sectorSizeComboBox_ = nullptr;
  QLabel* imageFileLabel_ = nullptr;
  QLabel* filePositionCaption_ = nullptr;
  QLabel* filePositionLabel_ = nullptr;
};

}  // namespace kl
