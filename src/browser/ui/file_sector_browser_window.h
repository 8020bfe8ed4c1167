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

  QComboBox* SecSizeComboBox = nullptr;
  QLabel* ImageFileLabel = nullptr;
  QLabel* FilePosition = nullptr;
  QLabel* FilePositionLabel = nullptr;

 public slots:
  void SecSizeComboBoxChange(int index);

 protected:
  void ShowOwnState() override;

 private:
  std::unique_ptr<FileSectorSource> source_;
  std::unique_ptr<SectorBrowser> browser_;
};

}  // namespace kl
