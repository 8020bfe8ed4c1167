// The CD layout as a panel: a title strip with the disc type, the list of tracks, the totals
// bar and the context menu of the layout's commands. The layout model keeps the tracks; this
// panel shows them again after every command.
#pragma once

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "formats/track_types.h"
#include "layout/visual_cue_layout.h"

namespace kl {

class ChunkerDialog;
class UiServices;

class VisualCueBurner : public QWidget {
  Q_OBJECT

 public:
  explicit VisualCueBurner(UiServices& ui, QWidget* parent = nullptr);

  VisualCueLayout& Layout() { return layout_; }
  // The recorders the drive scan found: "Burn / Test Burn" is refused without one.
  void SetRecorderCount(size_t count) { recorderCount_ = count; }
  size_t RecorderCount() const { return recorderCount_; }
  // The recording setup "Burn / Test Burn" opens with what the layout records, modal over
  // `owner`, which the status window hides while it shows; the program gives its own. Without
  // one, no recorder was found.
  std::function<void(RecordingPlan plan, QWidget* owner)> BurnLayout;

  // Adds the files in the order given, then shows the layout again.
  void ImportTrackFiles(const std::vector<std::string>& fileNames);
  // Shows the layout model again: rows, selection, disc type and totals.
  void Reload();
  // The context menu as it opens: every item enabled, then the layout's rules.
  void UpdateMenu();
  // The list's columns side by side, for a window that sizes itself around them.
  int ColumnsWidth() const;

  // The checker runs in the status window, which is not this panel's: whoever has one starts the
  // checker over the layout's rows and their selected data sectors.
  std::function<void(const VisualCueLayout& layout)> ScanTrack;
  // The chunker's options dialog "Save Track As (BINChunker)" opens; nothing without one.
  void SetChunkerDialog(ChunkerDialog* dialog) { chunkerDialog_ = dialog; }
  // Opens a folder in the desktop's file manager; true when none could be started.
  std::function<bool(const QString& folder)> OpenFolder;
  // The sector browser over one track's image, modal over `owner`, which hides meanwhile; the
  // program gives the window it has.
  std::function<void(const TTrackImageData& track, QWidget* owner)> OpenSectorBrowser;

 public slots:
  void AddFilesClick();
  void LoadCueClick();
  void OpenExplorerClick();
  void SectorBrowserClick();
  void ChunkerClick();
  void CheckerClick();
  void BurnClick();
  void MoveUpClick();
  void MoveDownClick();
  void DeleteClick();
  void ClearClick();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Heights from the fonts, widths from the captions: the panel reads the same at any font.
  void ApplySizes();
  void SelectionChanged();
  void ShowTotals();
  QAction* AddItem(const char* name, std::string_view caption, void (VisualCueBurner::*slot)());

  UiServices& ui_;
  VisualCueLayout layout_;
  size_t recorderCount_ = 0;
  ChunkerDialog* chunkerDialog_ = nullptr;
  bool reloading_ = false;

  QFrame* titleStrip_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* discTypeLabel_ = nullptr;
  QTreeWidget* trackList_ = nullptr;
  QFrame* totalsBar_ = nullptr;
  QLabel* totalSizePanel_ = nullptr;
  QLabel* totalSectorsPanel_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QAction* addFilesItem_ = nullptr;
  QAction* loadCueItem_ = nullptr;
  QAction* openExplorerItem_ = nullptr;
  QAction* sectorBrowserItem_ = nullptr;
  QAction* chunkerItem_ = nullptr;
  QAction* checkerItem_ = nullptr;
  QAction* burnItem_ = nullptr;
  QAction* moveUpItem_ = nullptr;
  QAction* moveDownItem_ = nullptr;
  QAction* deleteItem_ = nullptr;
  QAction* clearItem_ = nullptr;
};

}  // namespace kl
