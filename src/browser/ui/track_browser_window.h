// The CD Explorer's "Track Browser" window: the sectors of the disc in a drive, read as whole
// 2448-byte blocks (raw sector and P-W sub-channel), with a "Change Track" list of the
// Explorer's rows that moves the browser to a track's first sector.
#pragma once

#include <QComboBox>
#include <QLabel>

#include <cstddef>
#include <memory>
#include <vector>

#include "browser/track_browser.h"
#include "browser/ui/sector_browser_window.h"

class QWidget;

namespace kl {

struct TDriveData;

class TrackBrowserWindow : public SectorBrowserWindow {
  Q_OBJECT

 public:
  // Opens at the start of the entry at `row`, which the list shows selected.
  TrackBrowserWindow(UiServices& ui, const ScsiContext& scsi, const TDriveData& drive,
                     std::vector<TrackBrowserEntry> entries, size_t row = 0,
                     QWidget* parent = nullptr);
  ~TrackBrowserWindow() override;

 public slots:
  void ChangeTrackComboBoxChange(int index);

 protected:
  void ShowOwnState() override;

 private:
  std::unique_ptr<TrackBrowser> track_;

  QLabel* changeTrackLabel_ = nullptr;
  QComboBox* changeTrackComboBox_ = nullptr;
};

// The Explorer's double click on a row: the window over the drive's disc at that row's track,
// shown beside the Explorer without being modal; it closes a browser the owner already has and
// deletes itself when closed.
TrackBrowserWindow* OpenTrackBrowser(UiServices& ui, const ScsiContext& scsi,
                                     const TDriveData& drive,
                                     const std::vector<TrackBrowserEntry>& entries, size_t row,
                                     QWidget* owner);

}  // namespace kl
