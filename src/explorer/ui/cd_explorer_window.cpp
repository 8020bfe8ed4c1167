/*
 * Builds a fixed-size window whose widgets mirror a TCDExplorer: rows, selection and status texts
 * come from the explorer, and clicks go back to it. Before a table of contents is read or a copy
 * starts, the menus' check marks are stored in the explorer's options. After a read or an eject,
 * the list and both status bars are filled again from the explorer. Row numbers tie the two sides
 * together, so list items must stay in the order of the explorer's rows. The first drive is handed
 * to the explorer when the window is first shown, not while it is built.
 */
#include "explorer/ui/cd_explorer_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "explorer/cd_explorer.h"
#include "explorer/explorer_texts.h"
#include "explorer/ui/explorer_window_texts.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"
#include "platform/ui_services.h"
#include "vdrive/virtual_disc_texts.h"

namespace kl {

namespace {

// Widths of the list's columns; 0 where the list leaves it to the caption. A caption wider than
// its column widens it, so that no heading is cut at a larger font.
constexpr std::array<int, 7> kColumnWidths = {0, 45, 0, 70, 70, 100, 80};
// Room for the longest mode text, "Data (ID Error)".
constexpr std::string_view kWidestMode = kRowIdError;

// The widest text a status bar panel shows, for panels that must not cut it.
std::string WidestDiscType() {
  std::string widest;
  for (std::string_view type : {kDiscTypeCdDa, kDiscTypeCdI, kDiscTypeXa, kDiscTypeUnknown}) {
    // Longest by number of characters, not by pixels; of two equally long texts the first stays.
    // AddStatusBar measures the winner in the window's font.
    if (type.size() > widest.size()) widest = type;
  }
  return widest;
}
// Sample texts that are only measured, never shown: the digits reserve room for a six-digit sector
// count, and for two-digit track counts on both sides of the slash.
const std::string kWidestDiscSize =
    std::string(kDiscSizePrefix) + "449999" + std::string(kDiscSizeSuffix);
const std::string kWidestTracksSelected = "99/99" + std::string(kTracksSelectedSuffix);
const std::string kWidestSectors = "449999" + std::string(kSectorsSuffix);

}  // namespace

CDExplorerWindow::CDExplorerWindow(TCDExplorer& explorer, UiServices& ui, const TDriveList& drives,
                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      explorer_(explorer),
      ui_(ui),
      drives_(drives) {
  setObjectName("CDExplorerForm");
  setWindowTitle(ToQString(kExplorerCaption));

  // Comes first because the layout below takes menuBar_ and the window's height is worked out from
  // its size hint.
  BuildMenu();

  driveComboBox_ = Named(new QComboBox(this), "DriveComboBox");
  // A drive line is long ("00:01  VENDOR PRODUCT REV"): the list shows it whole.
  driveComboBox_->setMinimumContentsLength(32);
  speedLabel_ = Named(new QLabel(ToQString(kReadingSpeedLabel), this), "Label5");
  speedComboBox_ = Named(new QComboBox(this), "ReadingSpeedComboBox");
  speedComboBox_->setMinimumContentsLength(5);
  speedLabel_->setBuddy(speedComboBox_);
  debugCheckBox_ = Named(new QCheckBox(ToQString(kExplorerDebugCaption), this), "Debug");
  // The box is hidden, yet StoreOptions still reads it, so its check mark decides options.debug.
  debugCheckBox_->setChecked(false);
  debugCheckBox_->setVisible(false);
  auto* drive = new QHBoxLayout;
  drive->addWidget(driveComboBox_, 1);
  drive->addSpacing(12);
  drive->addWidget(speedLabel_);
  drive->addWidget(speedComboBox_);
  drive->addWidget(debugCheckBox_);

  discStatusBar_ = AddStatusBar("DiscStatusBar", discStatusPanels_, {155, WidestDiscType()},
                                {155, kWidestDiscSize});

  listPanel_ = Named(new QFrame(this), "Panel1");
  listPanel_->setToolTip(ToQString(kExplorerListHint));
  trackList_ = Named(new QTreeWidget(listPanel_), "ListView1");
  trackList_->setRootIsDecorated(false);
  trackList_->setUniformRowHeights(true);
  trackList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  trackList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  trackList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  trackList_->setAllColumnsShowFocus(true);
  // The panel's hint is the list's: the list itself shows none of its own.
  trackList_->setToolTip(listPanel_->toolTip());
  QStringList captions;
  for (std::string_view caption : kExplorerColumns) captions << ToQString(caption);
  trackList_->setHeaderLabels(captions);
  trackList_->header()->setSectionsClickable(false);
  trackList_->header()->setSectionsMovable(false);
  // Stretching would override the width set for the last column below, and the sum of the column
  // widths is what the window's own width is based on.
  trackList_->header()->setStretchLastSection(false);
  const QFontMetrics header(trackList_->header()->font());
  const QFontMetrics rows(trackList_->font());
  for (int c = 0; c < trackList_->columnCount(); ++c) {
    // A 0 in kColumnWidths always loses to the caption. Column 1 gets 45 unless its caption needs
    // more: a caption of 40 pixels gives 40 + 16 = 56. The table has seven entries, so
    // kExplorerColumns must not name more columns than that.
    int width =
        std::max(kColumnWidths[static_cast<size_t>(c)], header.horizontalAdvance(captions[c]) + 16);
    // Column 2 holds the mode. Its cells can be wider than its heading, so their widest text is
    // measured too, in the font of the rows.
    if (c == 2) width = std::max(width, rows.horizontalAdvance(ToQString(kWidestMode)) + 16);
    trackList_->header()->resizeSection(c, width);
  }
  auto* panel = new QVBoxLayout(listPanel_);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(trackList_);

  selectionBar_ = AddStatusBar("StatusBar1", selectionPanels_, {190, kWidestTracksSelected},
                               {190, kWidestSectors});

  auto* whole = new QVBoxLayout(this);
  whole->setMenuBar(menuBar_);
  whole->setContentsMargins(6, 6, 6, 0);
  whole->setSpacing(4);
  whole->addLayout(drive);
  whole->addWidget(discStatusBar_);
  whole->addWidget(listPanel_, 1);
  whole->addWidget(selectionBar_);
  // The client area is the window's below its menu. It grows wider when the font needs more
  // room for the list's headings or the status bars' texts: every one is read whole.
  int listWidth =
      2 * trackList_->frameWidth() + trackList_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  for (int c = 0; c < trackList_->columnCount(); ++c)
    listWidth += trackList_->header()->sectionSize(c);
  // The wider of the two bars counts. Only the first two panels have a fixed width, so the third
  // is given room for the sessions text with a two-digit number, and 24 pixels cover gaps and
  // frame. At their least widths the panels make max(155 + 155, 190 + 190) = 380.
  const int barWidth = std::max(discStatusPanels_[0]->width() + discStatusPanels_[1]->width(),
                                selectionPanels_[0]->width() + selectionPanels_[1]->width()) +
                       QFontMetrics(font()).horizontalAdvance(ToQString(kSessionsPrefix) + "99") +
                       24;
  const QMargins margins = whole->contentsMargins();
  // kClientWidth is the least width. With side margins of 6 each, a list of 500 needs 512 and the
  // window stays at 576; a list of 600 widens it to 612.
  const int width = std::max({kClientWidth, listWidth + margins.left() + margins.right(),
                              barWidth + margins.left() + margins.right()});
  setFixedSize(width, kClientHeight + menuBar_->sizeHint().height());

  connect(driveComboBox_, &QComboBox::currentIndexChanged, this,
          &CDExplorerWindow::DriveComboBoxChange);
  connect(speedComboBox_, &QComboBox::currentIndexChanged, this, &CDExplorerWindow::SpeedChanged);
  connect(trackList_, &QTreeWidget::itemSelectionChanged, this,
          &CDExplorerWindow::SelectionChanged);
  connect(trackList_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // An item's place in the list is its row in the explorer, as Reload adds the items in that
    // order; -1 means the item is not a top-level one.
    const int row = trackList_->indexOfTopLevelItem(item);
    if (row >= 0 && OpenTrackBrowser) {
      OpenTrackBrowser(BrowserEntries(), static_cast<size_t>(row), this);
    }
  });

  // A copy hides this window while its status window shows, and shows it again as that closes.
  explorer_.OwnerForm = [this](bool visible) {
    // Showing the window runs showEvent before setVisible returns, so the flag need only be up
    // around this call. Without it showEvent would choose the drive again and set the speed box
    // back to its first entry.
    if (visible) returningFromCopy_ = true;
    setVisible(visible);
    returningFromCopy_ = false;
  };

  // FormCreate
  {
    // The signals are already connected, and adding the first entry to an empty box makes it
    // current. Blocked, this does not run DriveComboBoxChange; showEvent does that later.
    const QSignalBlocker blocker(driveComboBox_);
    for (const TDriveListEntry& entry : drives_) driveComboBox_->addItem(ToQString(entry.text));
    if (!drives_.empty()) driveComboBox_->setCurrentIndex(0);
  }
  Reload();

  KeepPlacement(*this);
  InstallWindowKeys(*this);
}

CDExplorerWindow::~CDExplorerWindow() {
  // The handler holds a pointer to this window, and the explorer outlives it: left in place, a
  // later call would reach a destroyed object.
  explorer_.OwnerForm = nullptr;
}

QAction* CDExplorerWindow::AddItem(QMenu* menu, const char* name, std::string_view caption,
                                   void (CDExplorerWindow::*slot)()) {
  QAction* action = Named(menu->addAction(ToQString(caption)), name);
  // Items without a slot, such as the check marks, do nothing when clicked beyond changing their
  // state, which StoreOptions reads later.
  if (slot) connect(action, &QAction::triggered, this, slot);
  return action;
}

void CDExplorerWindow::AddPair(QMenu* menu, QAction*& first, const char* firstName,
                               std::string_view firstCaption, QAction*& second,
                               const char* secondName, std::string_view secondCaption,
                               bool firstChecked) {
  // The two actions are handed back through the references, which point at the window's members.
  // The group belongs to the menu and is deleted with it.
  first = AddItem(menu, firstName, firstCaption);
  second = AddItem(menu, secondName, secondCaption);
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  for (QAction* action : {first, second}) {
    action->setCheckable(true);
    group->addAction(action);
  }
  (firstChecked ? first : second)->setChecked(true);
}

void CDExplorerWindow::BuildMenu() {
  menuBar_ = Named(new QMenuBar(this), "MainMenu1");

  QMenu* action = menuBar_->addMenu(ToQString(kMenuAction));
  refreshItem_ = AddItem(action, "Refresh", kMenuRefreshToc, &CDExplorerWindow::GetTOC);
  action->addSeparator();
  trackBrowserItem_ =
      AddItem(action, "TrackBrowser", kMenuTrackBrowser, &CDExplorerWindow::TrackBrowserClick);
  copyTracksItem_ =
      AddItem(action, "CopyTracks", kMenuCopyTracks, &CDExplorerWindow::CopyTracksClick);
  copyDiscItem_ = AddItem(action, "CopyDisc", kMenuCopyDisc, &CDExplorerWindow::CopyDiscClick);

  QMenu* options = menuBar_->addMenu(ToQString(kMenuOptions));
  QMenu* toc = options->addMenu(ToQString(kMenuToc));
  QMenu* method = toc->addMenu(ToQString(kMenuMethod));
  AddPair(method, tocItem_, "TOC", kMenuToc, tocFullItem_, "TOCFull", kMenuTocFull, false);
  // These two clicks only switch the address format menu on or off. A check mark set by code does
  // not send triggered, so showEvent brings that menu into step for the starting choice, TOCFull.
  connect(tocItem_, &QAction::triggered, this, &CDExplorerWindow::TOCClick);
  connect(tocFullItem_, &QAction::triggered, this, &CDExplorerWindow::TOCFullClick);
  addressFormatMenu_ =
      Named(toc->addMenu(ToQString(kMenuAddressReportingFormat)), "AddressReportingFormat");
  AddPair(addressFormatMenu_, msfItem_, "MSF", kMenuMsf, lbaItem_, "LBA", kMenuLba, true);
  legacySupportItem_ = AddItem(toc, "LegacySupport", kMenuLegacySupport);
  legacySupportItem_->setCheckable(true);

  QMenu* trackRipper = options->addMenu(ToQString(kMenuTrackRipper));
  QMenu* audio = trackRipper->addMenu(ToQString(kMenuAudioTracks));
  AddPair(audio, wavItem_, "WAV", kMenuWav, rawPcmItem_, "RawPCM", kMenuRawPcm, true);
  QMenu* data = trackRipper->addMenu(ToQString(kMenuDataTracks));
  QMenu* mode1 = data->addMenu(ToQString(kMenuMode1));
  AddPair(mode1, mode1CookedItem_, "Mode1Cooked", kMenu2048Bytes, mode1RawItem_, "Mode1Raw",
          kMenu2352Bytes, true);
  QMenu* mode2 = data->addMenu(ToQString(kMenuMode2));
  AddPair(mode2, mode2CookedItem_, "Mode2Cooked", kMenu2336Bytes, mode2RawItem_, "Mode2Raw",
          kMenu2352Bytes, false);
  // The Form 1 user data of CD-ROM XA sectors, as an image ISO tools open.
  mode2Form1Item_ = AddItem(mode2, "Mode2Form1", kMenuForm1Data);
  mode2Form1Item_->setCheckable(true);
  // Joining the pair's group makes the choice one of three: checking this item unchecks both
  // others, and the 2352-byte form stays the starting choice.
  mode2RawItem_->actionGroup()->addAction(mode2Form1Item_);

  QMenu* discRipper = options->addMenu(ToQString(kMenuDiscRipper));
  subQItem_ = AddItem(discRipper, "SubQ", kMenuAnalyzeSubQ);
  subQItem_->setCheckable(true);
  subQItem_->setChecked(true);

  QMenu* drive = menuBar_->addMenu(ToQString(kMenuDriveFunctions));
  ejectItem_ = AddItem(drive, "EjectCD1", kMenuEjectCd, &CDExplorerWindow::EjectCDClick);
  loadItem_ = AddItem(drive, "LoadCD1", kMenuLoadCd, &CDExplorerWindow::LoadCDClick);
  drive->addSeparator();
  virtualDiscItem_ =
      AddItem(drive, "VirtualDisc1", kVirtualDiscMenuItem, &CDExplorerWindow::VirtualDiscClick);
  // OpenVirtualDisc can only be set once the window exists, so the item stays hidden until
  // showEvent finds out whether there is one.
  virtualDiscItem_->setVisible(false);
}

QFrame* CDExplorerWindow::AddStatusBar(const char* name, std::array<QLabel*, 3>& panels,
                                       const PanelWidth& first, const PanelWidth& second) {
  auto* bar = Named(new QFrame(this), name);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  // Measured once, in the font the window has while it is being built; panel widths and heights do
  // not follow a later change of font.
  const QFontMetrics metrics(font());
  const int height = metrics.height() + 6;
  for (size_t i = 0; i < panels.size(); ++i) {
    QLabel* panel = new QLabel(bar);
    panel->setObjectName(QString::fromLatin1(name) + "Panel" + QString::number(i));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setIndent(4);
    panel->setFixedHeight(height);
    panels[i] = panel;
  }
  // The described width, or the widest text the panel shows when the font needs more.
  const auto widthOf = [&metrics](const PanelWidth& panel) {
    // With a described width of 155, a text of 130 pixels needs 146 and leaves 155; a text of 150
    // needs 166 and widens the panel.
    return std::max(panel.width, metrics.horizontalAdvance(ToQString(panel.widestText)) + 16);
  };
  panels[0]->setFixedWidth(widthOf(first));
  panels[1]->setFixedWidth(widthOf(second));
  // The last panel takes the rest of the bar, as a status bar's last panel does.
  row->addWidget(panels[0]);
  row->addWidget(panels[1]);
  row->addWidget(panels[2], 1);
  return bar;
}

// ---- showing the explorer ----

void CDExplorerWindow::Reload() {
  // Clearing the list and restoring its selection must not count as the user's doing:
  // SelectionChanged would write a half-restored selection back into the explorer. The blocker
  // stops the list's signal, and this flag makes the handler return if it is called all the same.
  reloading_ = true;
  const QSignalBlocker blocker(trackList_);
  trackList_->clear();
  const auto& rows = explorer_.Rows();
  QList<QTreeWidgetItem*> items;
  for (size_t i = 0; i < rows.size(); ++i) {
    QStringList columns;
    for (const std::string& text : explorer_.ColumnTexts(i))
      columns << QString::fromStdString(text);
    auto* item = new QTreeWidgetItem(columns);
    // Numbers to the right, the mode to the left.
    for (int c : {0, 1, 3, 4, 5, 6}) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    items << item;
  }
  trackList_->addTopLevelItems(items);
  const std::vector<bool>& selected = explorer_.Selected();
  // An item can be selected only once it is in a list, so this follows addTopLevelItems. Rows
  // beyond the end of the explorer's selection stay unselected.
  for (size_t i = 0; i < rows.size() && i < selected.size(); ++i) {
    items[static_cast<qsizetype>(i)]->setSelected(selected[i]);
  }
  ShowPanels();
  reloading_ = false;
}

void CDExplorerWindow::ShowPanels() {
  for (size_t i = 0; i < 3; ++i) {
    discStatusPanels_[i]->setText(QString::fromStdString(explorer_.DiscStatusTexts()[i]));
    selectionPanels_[i]->setText(QString::fromStdString(explorer_.SelectionTexts()[i]));
  }
}

// A click on the list: any change of the selection, by mouse or keyboard.
void CDExplorerWindow::SelectionChanged() {
  if (reloading_) return;
  // The whole selection is written again rather than the difference, so one pass is right for a
  // click, a range or select all. The totals are updated before ShowPanels fetches the texts.
  for (int i = 0; i < trackList_->topLevelItemCount(); ++i) {
    explorer_.SelectRow(static_cast<size_t>(i), trackList_->topLevelItem(i)->isSelected());
  }
  explorer_.UpdateSelectionTotals();
  ShowPanels();
}

std::vector<TrackBrowserEntry> CDExplorerWindow::BrowserEntries() const {
  // One entry for each row, unselected ones included, so that a row number of the list is also an
  // index into the entries.
  std::vector<TrackBrowserEntry> entries;
  for (const TTrackData& row : explorer_.Rows())
    entries.push_back({std::string(RowModeText(row.Mode)), row.StartLBA});
  return entries;
}

void CDExplorerWindow::StoreOptions() {
  ExplorerOptions& options = explorer_.Options;
  // Of each pair only one item is read, since its partner is checked exactly when it is not. For
  // Mode 2, neither Form 1 nor cooked checked means raw.
  options.tocFull = tocFullItem_->isChecked();
  options.msf = msfItem_->isChecked();
  options.legacy = legacySupportItem_->isChecked();
  options.ripper.wav = wavItem_->isChecked();
  options.ripper.mode1Cooked = mode1CookedItem_->isChecked();
  options.ripper.mode2 = mode2Form1Item_->isChecked()    ? Mode2FileForm::kForm1Data
                         : mode2CookedItem_->isChecked() ? Mode2FileForm::kCooked
                                                         : Mode2FileForm::kRaw;
  options.subQ = subQItem_->isChecked();
  options.debug = debugCheckBox_->isChecked();
}

// ---- events ----

void CDExplorerWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shown again after being minimised, or as a copy's status window closes, is not a new
  // showing: the drive and speed chosen for the copy stay.
  if (event->spontaneous() || returningFromCopy_) return;
  // Looked up at each new showing, as the program sets OpenVirtualDisc after the window is
  // constructed.
  virtualDiscItem_->setVisible(static_cast<bool>(OpenVirtualDisc));
  // FormShow
  DriveComboBoxChange();
  // The menu's entry follows the menu (QMenu keeps its action in step).
  addressFormatMenu_->setEnabled(!tocFullItem_->isChecked());
}

void CDExplorerWindow::VirtualDiscClick() {
  if (!OpenVirtualDisc) return;
  OpenVirtualDisc(this);
  // The disc may have changed: what the window lists is read again.
  GetTOC();
}

void CDExplorerWindow::reject() {
  // QDialog's own reject() would hide the dialog without a close event; close() takes Escape down
  // the same path as the title bar's button. closeEvent in turn does not call the base class,
  // whose version calls reject().
  close();
}

void CDExplorerWindow::closeEvent(QCloseEvent* event) {
  // Closed, not rejected: whoever runs the window waits for its close.
  event->accept();
}

// ---- handlers ----

void CDExplorerWindow::DriveComboBoxChange() {
  const int index = driveComboBox_->currentIndex();
  // The index is -1 when no drive is listed; the explorer then keeps its drive and the speed box
  // is left alone.
  if (index < 0 || static_cast<size_t>(index) >= drives_.size()) return;
  explorer_.SetDrive(*drives_[static_cast<size_t>(index)].drive);
  // The speeds are those of the drive just set, so SetDrive must come first. Refilling the box is
  // not a choice of speed: blocked, it does not run SpeedChanged for entries that come and go.
  const QSignalBlocker blocker(speedComboBox_);
  speedComboBox_->clear();
  for (const TSpeedEntry& speed : explorer_.ReadingSpeeds()) {
    speedComboBox_->addItem(QString::fromStdString(speed.text), speed.kbPerSecond);
  }
  speedComboBox_->setCurrentIndex(speedComboBox_->count() > 0 ? 0 : -1);
}

void CDExplorerWindow::DrivesChanged() {
  // Remembered by text, as its index may shift: if the third drive was chosen and the first one
  // goes, it is found again at index 1. If it is gone, findText gives -1, which std::max turns
  // into 0, the first drive.
  const QString chosen = driveComboBox_->currentText();
  {
    const QSignalBlocker blocker(driveComboBox_);
    driveComboBox_->clear();
    for (const TDriveListEntry& entry : drives_) driveComboBox_->addItem(ToQString(entry.text));
    driveComboBox_->setCurrentIndex(
        drives_.empty() ? -1 : std::max(0, driveComboBox_->findText(chosen)));
  }
  // The same text means the same choice, so the explorer's drive and the chosen speed are left
  // untouched. Otherwise the blocked signal is made up for here.
  if (driveComboBox_->currentText() != chosen) DriveComboBoxChange();
}

void CDExplorerWindow::SpeedChanged(int index) {
  const TSpeedList& speeds = explorer_.ReadingSpeeds();
  // The box was filled from this list in the same order, so its index fits; -1, an empty box,
  // selects nothing.
  if (index >= 0 && static_cast<size_t>(index) < speeds.size()) {
    explorer_.SelectSpeed(speeds[static_cast<size_t>(index)]);
  }
}

void CDExplorerWindow::GetTOC() {
  StoreOptions();
  explorer_.GetTOC();
  Reload();
}

void CDExplorerWindow::TrackBrowserClick() {
  const std::vector<bool>& selected = explorer_.Selected();
  // With several rows selected the browser opens at the topmost: false, true, true gives row 1. An
  // empty selection is reported before OpenTrackBrowser is looked at, so the message comes with or
  // without a browser.
  const auto first = std::find(selected.begin(), selected.end(), true);
  if (first == selected.end()) {
    ui_.Error(kNoTracksSelected);
    return;
  }
  if (OpenTrackBrowser) {
    OpenTrackBrowser(BrowserEntries(), static_cast<size_t>(first - selected.begin()), this);
  }
}

void CDExplorerWindow::CopyTracksClick() {
  StoreOptions();
  explorer_.CopyTracksClick();
}

void CDExplorerWindow::CopyDiscClick() {
  StoreOptions();
  explorer_.CopyDiscClick();
}

void CDExplorerWindow::EjectCDClick() {
  explorer_.EjectCDClick();
  // No new read here: the list shows whatever rows the explorer holds after the eject.
  Reload();
}

void CDExplorerWindow::LoadCDClick() {
  // The list is left as it is; "Refresh" reads the table of contents of the loaded disc.
  explorer_.LoadCDClick();
}

void CDExplorerWindow::TOCClick() {
  addressFormatMenu_->setEnabled(true);
}

void CDExplorerWindow::TOCFullClick() {
  // Only the menu is greyed out: the MSF or LBA mark stays, is still stored in the options, and
  // applies again when TOC is chosen.
  addressFormatMenu_->setEnabled(false);
}

}  // namespace kl
