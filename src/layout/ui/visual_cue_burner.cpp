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

int Half(int value) {
  return static_cast<int>(std::lround(value / 2.0));
}

// The title is bold and never smaller than 10 points, larger with a larger font.
QFont TitleFont(QFont font) {
  font.setBold(true);
  if (font.pointSizeF() > 0 && font.pointSizeF() < 10) font.setPointSizeF(10);
  return font;
}

}  // namespace

VisualCueBurner::VisualCueBurner(UiServices& ui, QWidget* parent)
    : QWidget(parent), ui_(ui), layout_(ui) {
  setObjectName("VisualCueBurner");
  setMinimumSize(200, 120);
  OpenFolder = [](const QString& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
  };

  TitleStrip = new QFrame(this);
  TitleStrip->setObjectName("TitleStrip");
  TitleStrip->setFrameShape(QFrame::StyledPanel);
  TitleStrip->setAutoFillBackground(true);
  TitleLabel = new QLabel(ToQString(kLayoutTitle), TitleStrip);
  TitleLabel->setObjectName("TitleLabel");
  TitleLabel->setFont(TitleFont(font()));
  DiscTypeLabel = new QLabel(TitleStrip);
  DiscTypeLabel->setObjectName("DiscTypeLabel");

  TrackList = new QTreeWidget(this);
  TrackList->setObjectName("TrackList");
  TrackList->setRootIsDecorated(false);
  TrackList->setUniformRowHeights(true);
  TrackList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TrackList->setSelectionBehavior(QAbstractItemView::SelectRows);
  TrackList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TrackList->setContextMenuPolicy(Qt::CustomContextMenu);
  TrackList->setToolTip(ToQString(kLayoutHint));
  QStringList captions;
  for (std::string_view caption : kLayoutColumns) captions << ToQString(caption);
  TrackList->setHeaderLabels(captions);
  TrackList->header()->setSectionsClickable(false);
  TrackList->header()->setSectionsMovable(false);
  // The file name is the one column whose text has no bound: it takes the room that is left.
  TrackList->header()->setStretchLastSection(true);

  TotalsBar = new QFrame(this);
  TotalsBar->setObjectName("TotalsBar");
  TotalSizePanel = new QLabel(TotalsBar);
  TotalSizePanel->setObjectName("TotalSizePanel");
  TotalSectorsPanel = new QLabel(TotalsBar);
  TotalSectorsPanel->setObjectName("TotalSectorsPanel");
  for (QLabel* panel : {TotalSizePanel, TotalSectorsPanel}) {
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setIndent(4);
  }

  ContextMenu = new QMenu(this);
  ContextMenu->setObjectName("ContextMenu");
  LoadCueItem = AddItem(kMenuLoadCue, &VisualCueBurner::LoadCueClick);
  OpenExplorerItem = AddItem(kMenuOpenExplorer, &VisualCueBurner::OpenExplorerClick);
  ContextMenu->addSeparator();
  SectorBrowserItem = AddItem(kMenuSectorBrowser, &VisualCueBurner::SectorBrowserClick);
  ChunkerItem = AddItem(kMenuChunker, &VisualCueBurner::ChunkerClick);
  CheckerItem = AddItem(kMenuChecker, &VisualCueBurner::CheckerClick);
  ContextMenu->addSeparator();
  BurnItem = AddItem(kMenuBurn, &VisualCueBurner::BurnClick);
  ContextMenu->addSeparator();
  MoveUpItem = AddItem(kMenuMoveUp, &VisualCueBurner::MoveUpClick);
  MoveDownItem = AddItem(kMenuMoveDown, &VisualCueBurner::MoveDownClick);
  DeleteItem = AddItem(kMenuDelete, &VisualCueBurner::DeleteClick);
  ContextMenu->addSeparator();
  ClearItem = AddItem(kMenuClear, &VisualCueBurner::ClearClick);
  connect(ContextMenu, &QMenu::aboutToShow, this, &VisualCueBurner::UpdateMenu);
  connect(TrackList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu->popup(TrackList->viewport()->mapToGlobal(at)); });
  connect(TrackList, &QTreeWidget::itemSelectionChanged, this, &VisualCueBurner::SelectionChanged);

  Reload();
  ApplySizes();
}

QAction* VisualCueBurner::AddItem(std::string_view caption, void (VisualCueBurner::*slot)()) {
  QAction* action = ContextMenu->addAction(ToQString(caption));
  connect(action, &QAction::triggered, this, slot);
  return action;
}

void VisualCueBurner::ImportTrackFiles(const std::vector<std::string>& fileNames) {
  layout_.ImportTrackFiles(fileNames);
  Reload();
}

void VisualCueBurner::Reload() {
  reloading_ = true;
  const QSignalBlocker blocker(TrackList);
  TrackList->clear();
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
  TrackList->addTopLevelItems(items);
  for (size_t i = 0; i < rows.size(); ++i)
    items[static_cast<qsizetype>(i)]->setSelected(rows[i].selected);
  DiscTypeLabel->setText(QString::fromStdString(layout_.DiscTypeLabel()));
  DiscTypeLabel->adjustSize();
  ShowTotals();
  reloading_ = false;
}

void VisualCueBurner::ShowTotals() {
  TotalSizePanel->setText(QString::fromStdString(layout_.TotalSizeText()));
  TotalSectorsPanel->setText(QString::fromStdString(layout_.TotalSectorsText()));
}

void VisualCueBurner::SelectionChanged() {
  if (reloading_) return;
  for (int i = 0; i < TrackList->topLevelItemCount(); ++i) {
    layout_.SelectRow(static_cast<size_t>(i), TrackList->topLevelItem(i)->isSelected());
  }
  ShowTotals();
}

void VisualCueBurner::UpdateMenu() {
  const LayoutMenuState state = layout_.MenuState(RecorderCount());
  LoadCueItem->setEnabled(state.loadCue);
  OpenExplorerItem->setEnabled(state.openExplorer);
  SectorBrowserItem->setEnabled(state.sectorBrowser);
  ChunkerItem->setEnabled(state.chunker);
  CheckerItem->setEnabled(state.checker);
  BurnItem->setEnabled(state.burn);
  MoveUpItem->setEnabled(state.moveUp);
  MoveDownItem->setEnabled(state.moveDown);
  DeleteItem->setEnabled(state.deleteTrack);
  ClearItem->setEnabled(state.clear);
}

// ---- commands ----

void VisualCueBurner::LoadCueClick() {
  FilePrompt prompt;
  prompt.title = std::string(kMenuLoadCue);
  prompt.filter = std::string(kCueDialogFilter);
  const auto sheet = ui_.PromptOpenFile(prompt);
  if (!sheet) return;
  layout_.ImportCueFile(*sheet);
  Reload();
}

void VisualCueBurner::OpenExplorerClick() {
  const int row = layout_.FirstSelectedRow();
  QString folder = QDir::homePath();
  if (row >= 0) {
    const QFileInfo file(
        QString::fromStdString(layout_.Rows()[static_cast<size_t>(row)].track.FileName));
    if (file.absoluteDir().exists()) folder = file.absolutePath();
  }
  if (OpenFolder) OpenFolder(folder);
}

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
  chunkerDialog_->Chunker().SetInputs([owner](bool visible) { owner->setVisible(visible); },
                                      layout_.Rows(), layout_.SelectedDataSectors());
  chunkerDialog_->exec();
}

void VisualCueBurner::CheckerClick() {
  if (ScanTrack) ScanTrack(layout_);
}

void VisualCueBurner::BurnClick() {
  const std::string refusal = layout_.BurnRefusal(RecorderCount());
  if (!refusal.empty() || !BurnLayout) {
    ui_.Error(refusal.empty() ? std::string(kBurnNoRecorder) : refusal);
    return;
  }
  BurnLayout(layout_.Plan(), window());
}

void VisualCueBurner::MoveUpClick() {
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
  layout_.ClearLayout();
  Reload();
}

// ---- sizes ----

void VisualCueBurner::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    TitleLabel->setFont(TitleFont(font()));
    ApplySizes();
  }
}

void VisualCueBurner::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplySizes();
}

void VisualCueBurner::ApplySizes() {
  const int w = width();
  const int h = height();

  const int stripHeight = QFontMetrics(TitleLabel->font()).height() + 10;
  TitleStrip->setGeometry(0, 0, w, stripHeight);
  TitleLabel->adjustSize();
  DiscTypeLabel->adjustSize();
  TitleLabel->move(10, static_cast<int>(std::lround((stripHeight - TitleLabel->height()) / 2.0)));
  DiscTypeLabel->move(Half(w),
                      static_cast<int>(std::lround((stripHeight - DiscTypeLabel->height()) / 2.0)));

  const int barHeight = QFontMetrics(TotalSizePanel->font()).height() + 10;
  TotalsBar->setGeometry(0, h - barHeight, w, barHeight);
  TotalSizePanel->setGeometry(0, 0, Half(w), barHeight);
  TotalSectorsPanel->setGeometry(Half(w), 0, w - Half(w), barHeight);

  TrackList->setGeometry(0, stripHeight, w, std::max(0, h - stripHeight - barHeight));
  const QFontMetrics header(TrackList->header()->font());
  for (int c = 0; c < TrackList->columnCount(); ++c) {
    TrackList->header()->resizeSection(
        c, header.horizontalAdvance(TrackList->headerItem()->text(c)) + 20);
  }
}

}  // namespace kl
