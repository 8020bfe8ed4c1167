/*
 * Displays the track layout as a list with a title strip, totals and a context menu. The data
 * belongs to layout_: a command changes it there and then calls Reload, which rebuilds the list,
 * while a selection made in the list travels the other way through SelectionChanged. List row i
 * must therefore stay row i of layout_.Rows(). Work outside the layout goes through callable
 * members such as ScanTrack and BurnLayout, which are tested before the call because they may be
 * unset.
 */
#include "layout/ui/visual_cue_burner.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QUrl>

#include <cmath>
#include <string>

#include "layout/bin_chunker.h"
#include "layout/layout_texts.h"
#include "layout/ui/chunker_dialog.h"
#include "platform/ui/qt_text.h"
#include "platform/ui_services.h"

namespace kl {

namespace {

// Halves round away from zero: 401 gives 200.5 and so 201. Whoever needs the other half must
// subtract, as ApplySizes does, since two calls would add up to 402.
int Half(int value) {
  return static_cast<int>(std::lround(value / 2.0));
}

// The title is bold and never smaller than 10 points, larger with a larger font.
QFont TitleFont(QFont font) {
  // A font sized in pixels reports a point size of -1; the test for a positive size leaves such a
  // font at its own size.
  font.setBold(true);
  if (font.pointSizeF() > 0 && font.pointSizeF() < 10) font.setPointSizeF(10);
  return font;
}

}  // namespace

VisualCueBurner::VisualCueBurner(UiServices& ui, QWidget* parent)
    : QWidget(parent), ui_(ui), layout_(ui) {
  setObjectName("VisualCueBurner");
  setMinimumSize(200, 120);
  // The result is inverted: true means that opening failed, which is what OpenExplorerClick tests
  // before it shows its error.
  OpenFolder = [](const QString& folder) {
    return !QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  };

  titleStrip_ = new QFrame(this);
  titleStrip_->setObjectName("TitleStrip");
  titleStrip_->setFrameShape(QFrame::StyledPanel);
  titleStrip_->setAutoFillBackground(true);
  titleLabel_ = new QLabel(ToQString(kLayoutTitle), titleStrip_);
  titleLabel_->setObjectName("TitleLabel");
  titleLabel_->setFont(TitleFont(font()));
  discTypeLabel_ = new QLabel(titleStrip_);
  discTypeLabel_->setObjectName("DiscTypeLabel");

  trackList_ = new QTreeWidget(this);
  trackList_->setObjectName("TrackList");
  trackList_->setRootIsDecorated(false);
  trackList_->setUniformRowHeights(true);
  trackList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  trackList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  trackList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  trackList_->setContextMenuPolicy(Qt::CustomContextMenu);
  trackList_->setToolTip(ToQString(kLayoutHint));
  QStringList captions;
  for (std::string_view caption : kLayoutColumns) captions << ToQString(caption);
  trackList_->setHeaderLabels(captions);
  trackList_->header()->setSectionsClickable(false);
  trackList_->header()->setSectionsMovable(false);
  // The file name is the one column whose text has no bound: it takes the room that is left.
  trackList_->header()->setStretchLastSection(true);

  totalsBar_ = new QFrame(this);
  totalsBar_->setObjectName("TotalsBar");
  totalSizePanel_ = new QLabel(totalsBar_);
  totalSizePanel_->setObjectName("TotalSizePanel");
  totalSectorsPanel_ = new QLabel(totalsBar_);
  totalSectorsPanel_->setObjectName("TotalSectorsPanel");
  for (QLabel* panel : {totalSizePanel_, totalSectorsPanel_}) {
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setIndent(4);
  }

  contextMenu_ = new QMenu(this);
  contextMenu_->setObjectName("ContextMenu");
  addFilesItem_ = AddItem("AddFilesItem", kMenuAddFiles, &VisualCueBurner::AddFilesClick);
  loadCueItem_ = AddItem("LoadCueItem", kMenuLoadCue, &VisualCueBurner::LoadCueClick);
  openExplorerItem_ =
      AddItem("OpenExplorerItem", kMenuOpenExplorer, &VisualCueBurner::OpenExplorerClick);
  contextMenu_->addSeparator();
  sectorBrowserItem_ =
      AddItem("SectorBrowserItem", kMenuSectorBrowser, &VisualCueBurner::SectorBrowserClick);
  chunkerItem_ = AddItem("ChunkerItem", kMenuChunker, &VisualCueBurner::ChunkerClick);
  checkerItem_ = AddItem("CheckerItem", kMenuChecker, &VisualCueBurner::CheckerClick);
  contextMenu_->addSeparator();
  burnItem_ = AddItem("BurnItem", kMenuBurn, &VisualCueBurner::BurnClick);
  contextMenu_->addSeparator();
  moveUpItem_ = AddItem("MoveUpItem", kMenuMoveUp, &VisualCueBurner::MoveUpClick);
  moveDownItem_ = AddItem("MoveDownItem", kMenuMoveDown, &VisualCueBurner::MoveDownClick);
  deleteItem_ = AddItem("DeleteItem", kMenuDelete, &VisualCueBurner::DeleteClick);
  // The Delete key removes the selected rows while the list has the focus.
  deleteItem_->setShortcut(QKeySequence::Delete);
  deleteItem_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A shortcut with this context works only for widgets that carry the action, so being in the
  // menu is not enough for the key to reach it from the list.
  trackList_->addAction(deleteItem_);
  contextMenu_->addSeparator();
  clearItem_ = AddItem("ClearItem", kMenuClear, &VisualCueBurner::ClearClick);
  // Checked again at each opening, because the recorder count can change while the selection stays
  // the same.
  connect(contextMenu_, &QMenu::aboutToShow, this, &VisualCueBurner::UpdateMenu);
  connect(trackList_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    contextMenu_->popup(trackList_->viewport()->mapToGlobal(at));
  });
  connect(trackList_, &QTreeWidget::itemSelectionChanged, this, &VisualCueBurner::SelectionChanged);
  // Enter on a row, as a double click, opens its track in the sector browser: of the row's
  // commands the one that only looks.
  connect(trackList_, &QTreeWidget::itemActivated, this, &VisualCueBurner::SectorBrowserClick);

  // Has to come after the menu is built, since Reload ends up in UpdateMenu, which uses every
  // action pointer.
  Reload();
  ApplySizes();
}

// The slots take no arguments, so the checked flag that triggered carries is dropped by the
// connection.
QAction* VisualCueBurner::AddItem(const char* name, std::string_view caption,
                                  void (VisualCueBurner::*slot)()) {
  QAction* action = Named(contextMenu_->addAction(ToQString(caption)), name);
  connect(action, &QAction::triggered, this, slot);
  return action;
}

// Sums the widths as they are now, including the last column, which is stretched to the free room.
int VisualCueBurner::ColumnsWidth() const {
  int width = 0;
  for (int c = 0; c < trackList_->columnCount(); ++c) width += trackList_->header()->sectionSize(c);
  return width;
}

void VisualCueBurner::ImportTrackFiles(const std::vector<std::string>& fileNames) {
  layout_.ImportTrackFiles(fileNames);
  Reload();
}

// Rebuilds the whole list from the layout. The selection survives because each layout row carries
// its own selected flag, which is put back on the new item.
void VisualCueBurner::Reload() {
  // Clearing the list and selecting items would otherwise reach SelectionChanged, which would copy
  // a half-built selection over the flags still to be read. The blocker silences the list's
  // signals, and the flag makes the handler return early should it be called anyway.
  reloading_ = true;
  const QSignalBlocker blocker(trackList_);
  trackList_->clear();
  const auto& rows = layout_.Rows();
  QList<QTreeWidgetItem*> items;
  for (size_t i = 0; i < rows.size(); ++i) {
    QStringList columns;
    for (const std::string& text : layout_.ColumnTexts(i)) columns << QString::fromStdString(text);
    auto* item = new QTreeWidgetItem(columns);
    // Numbers to the right, the mode and the file name to the left.
    for (int c : {0, 2, 3, 4, 5, 6}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  trackList_->addTopLevelItems(items);
  // Done only after the items are in the list: an item outside a tree widget has no selection to
  // join, and setSelected would have no effect.
  for (size_t i = 0; i < rows.size(); ++i)
    items[static_cast<qsizetype>(i)]->setSelected(rows[i].selected);
  discTypeLabel_->setText(QString::fromStdString(layout_.DiscTypeLabel()));
  discTypeLabel_->adjustSize();
  ShowTotals();
  UpdateMenu();
  reloading_ = false;
}

void VisualCueBurner::ShowTotals() {
  totalSizePanel_->setText(QString::fromStdString(layout_.TotalSizeText()));
  totalSectorsPanel_->setText(QString::fromStdString(layout_.TotalSectorsText()));
}

// Copies the state of every row, not just the selected ones, so that rows just deselected are
// cleared in the layout too. The totals and the menu are refreshed afterwards because they are
// asked from the layout.
void VisualCueBurner::SelectionChanged() {
  if (reloading_) return;
  for (int i = 0; i < trackList_->topLevelItemCount(); ++i) {
    layout_.SelectRow(static_cast<size_t>(i), trackList_->topLevelItem(i)->isSelected());
  }
  ShowTotals();
  // The Delete key follows the same rules as the menu.
  UpdateMenu();
}

void VisualCueBurner::UpdateMenu() {
  const LayoutMenuState state = layout_.MenuState(RecorderCount());
  loadCueItem_->setEnabled(state.loadCue);
  openExplorerItem_->setEnabled(state.openExplorer);
  sectorBrowserItem_->setEnabled(state.sectorBrowser);
  chunkerItem_->setEnabled(state.chunker);
  checkerItem_->setEnabled(state.checker);
  burnItem_->setEnabled(state.burn);
  moveUpItem_->setEnabled(state.moveUp);
  moveDownItem_->setEnabled(state.moveDown);
  deleteItem_->setEnabled(state.deleteTrack);
  clearItem_->setEnabled(state.clear);
}

// ---- commands ----

void VisualCueBurner::AddFilesClick() {
  FilePrompt prompt;
  prompt.title = std::string(kMenuAddFiles);
  prompt.filter = std::string(kAddFilesFilter);
  const std::vector<std::string> files = ui_.PromptOpenFiles(prompt);
  // An empty list means there is nothing to import, and the layout and its list stay untouched.
  if (files.empty()) return;
  ImportTrackFiles(files);
}

void VisualCueBurner::LoadCueClick() {
  FilePrompt prompt;
  prompt.title = std::string(kMenuLoadCue);
  prompt.filter = std::string(kCueDialogFilter);
  const auto sheet = ui_.PromptOpenFile(prompt);
  if (!sheet) return;
  layout_.ImportCueFile(*sheet);
  Reload();
}

// Starts from the home folder and replaces it only if a row is selected and its track's folder
// exists. The track file itself may be gone: its folder still opens.
void VisualCueBurner::OpenExplorerClick() {
  const int row = layout_.FirstSelectedRow();
  QString folder = QDir::homePath();
  if (row >= 0) {
    const QFileInfo file(
        QString::fromStdString(layout_.Rows()[static_cast<size_t>(row)].track.FileName));
    if (file.absoluteDir().exists()) folder = file.absolutePath();
  }
  // Where the desktop has no handler for folders, nothing would happen at all: said instead.
  if (OpenFolder && OpenFolder(folder)) ui_.Error(FileManagerNotOpened(folder.toStdString()));
}

// Also runs when a row is activated in the list, a path that bypasses the menu's enabled state,
// hence the check for a selected row. The track comes from the layout's selection, not from the
// activated item, so with several rows selected FirstSelectedRow decides which one opens.
void VisualCueBurner::SectorBrowserClick() {
  const int row = layout_.FirstSelectedRow();
  if (row < 0) {
    ui_.Error(kSelectTrackForBrowser);
    return;
  }
  if (OpenSectorBrowser)
    OpenSectorBrowser(layout_.Rows()[static_cast<size_t>(row)].track, window());
}

void VisualCueBurner::ChunkerClick() {
  if (!chunkerDialog_) return;
  QWidget* owner = window();
  // The chunker gets its inputs afresh before each showing, so it works on the rows and selection
  // of this moment. The callback lets it hide and show the top-level window that holds this
  // widget.
  chunkerDialog_->Chunker().SetInputs([owner](bool visible) { owner->setVisible(visible); },
                                      layout_.Rows(), layout_.SelectedDataSectors());
  chunkerDialog_->exec();
}

void VisualCueBurner::CheckerClick() {
  if (ScanTrack) ScanTrack(layout_);
}

void VisualCueBurner::BurnClick() {
  // Asked again here instead of relying on the menu state, which reflects the recorder count at
  // its last update. A refusal text takes precedence; with no refusal but no BurnLayout set, the
  // message is kBurnNoRecorder.
  const std::string refusal = layout_.BurnRefusal(RecorderCount());
  if (!refusal.empty() || !BurnLayout) {
    ui_.Error(refusal.empty() ? std::string(kBurnNoRecorder) : refusal);
    return;
  }
  BurnLayout(layout_.Plan(), window());
}

void VisualCueBurner::MoveUpClick() {
  // The layout moves its own rows and the list is then rebuilt; moving items in the list directly
  // would break the match of row numbers.
  layout_.MoveTrackUp();
  Reload();
}

void VisualCueBurner::MoveDownClick() {
  layout_.MoveTrackDown();
  Reload();
}

void VisualCueBurner::DeleteClick() {
  layout_.DeleteTrack();
  Reload();
}

void VisualCueBurner::ClearClick() {
  // A whole layout is a lot to put together again: asked first.
  if (!layout_.Rows().empty() && !ui_.Ask(BoxKind::kWarning, kClearLayoutQuestion)) return;
  layout_.ClearLayout();
  Reload();
}

// ---- sizes ----

void VisualCueBurner::changeEvent(QEvent* event) {
  // The title has a font set on it explicitly, so it must be derived again from the widget's new
  // font. ApplySizes follows because the strip and bar heights come from font metrics.
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    titleLabel_->setFont(TitleFont(font()));
    ApplySizes();
  }
}

void VisualCueBurner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplySizes();
}

// Places the children by hand, as no Qt layout is used: strip at the top, totals bar at the
// bottom, list in between. It has to run whenever the size or the font changes.
void VisualCueBurner::ApplySizes() {
  const int w = width();
  const int h = height();

  const int stripHeight = QFontMetrics(titleLabel_->font()).height() + 10;
  titleStrip_->setGeometry(0, 0, w, stripHeight);
  titleLabel_->adjustSize();
  discTypeLabel_->adjustSize();
  titleLabel_->move(10, static_cast<int>(std::lround((stripHeight - titleLabel_->height()) / 2.0)));
  discTypeLabel_->move(
      Half(w), static_cast<int>(std::lround((stripHeight - discTypeLabel_->height()) / 2.0)));

  const int barHeight = QFontMetrics(totalSizePanel_->font()).height() + 10;
  totalsBar_->setGeometry(0, h - barHeight, w, barHeight);
  totalSizePanel_->setGeometry(0, 0, Half(w), barHeight);
  // Takes the remainder so that the panels fill the bar exactly: at a width of 401 the first gets
  // 201 and this one 200.
  totalSectorsPanel_->setGeometry(Half(w), 0, w - Half(w), barHeight);

  // A large font can need more than the height there is: with h 120, a strip of 70 and a bar of 60
  // the difference is -10, and the list gets height 0.
  trackList_->setGeometry(0, stripHeight, w, std::max(0, h - stripHeight - barHeight));
  const QFontMetrics header(trackList_->header()->font());
  // Widths follow the captions, not the cell texts. Since this runs on each resize, a column width
  // dragged by the user lasts only until then.
  for (int c = 0; c < trackList_->columnCount(); ++c) {
    trackList_->header()->resizeSection(
        c, header.horizontalAdvance(trackList_->headerItem()->text(c)) + 20);
  }
}

}  // namespace kl
