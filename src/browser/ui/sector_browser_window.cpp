/*
 * Builds the widgets shared by the sector browser windows and keeps them in step with a
 * SectorBrowser that a derived class attaches. Each handler passes the user's change to the
 * browser, which reads and dumps the sector, and ShowState then copies the result back into the
 * widgets. The browser's state is the one that counts: a box may come back different from how the
 * user left it. A derived class adds its own rows and refreshes them in ShowOwnState.
 */
#include "browser/ui/sector_browser_window.h"

#include <QFontDatabase>
#include <QShowEvent>
#include <QSignalBlocker>

#include <iterator>

#include "browser/browser_mode.h"
#include "browser/browser_texts.h"
#include "browser/sector_browser.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"
#include "platform/ui_services.h"

namespace kl {

namespace {

// The mode box is filled in this order and ModeComboBoxChange uses its index to look up the mode
// here, so the array settles both.
constexpr BrowserMode kModes[] = {BrowserMode::kAudio, BrowserMode::kM1, BrowserMode::kM2F1,
                                  BrowserMode::kM2F2, BrowserMode::kM2};

// A fixed-pitch font: the dump's columns of bytes line up only in one.
QFont DumpFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::Monospace);
  return font;
}

}  // namespace

SectorBrowserWindow::SectorBrowserWindow(UiServices& ui, const char* objectName, QWidget* parent)
    : QDialog(parent), ui_(ui) {
  setObjectName(objectName);
  setWindowTitle(ToQString(kBrowserCaption));
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);

  sectorLabel_ = Named(new QLabel(ToQString(kLbaLabel), this), "CurrentSector");
  sectorEdit_ = Named(new QLineEdit(this), "CurrentSectorEdit");
  // Room for 12 digits; the largest sector number, 2147483647, has 10.
  sectorEdit_->setMaximumWidth(fontMetrics().horizontalAdvance(QString(12, '0')));
  sectorLabel_->setBuddy(sectorEdit_);
  refreshButton_ = Named(new QPushButton(ToQString(kRefreshButton), this), "RefreshButton");
  incButton_ = Named(new QPushButton(ToQString(kIncButton), this), "IncButton");
  decButton_ = Named(new QPushButton(ToQString(kDecButton), this), "DecButton");
  // Enter belongs to the sector edit, not to a default button.
  for (QPushButton* button : {refreshButton_, incButton_, decButton_})
    button->setAutoDefault(false);
  sectorBytes_ = Named(new QLabel(this), "SectorBytes");
  modeComboBox_ = Named(new QComboBox(this), "ModeComboBox");
  for (BrowserMode mode : kModes) modeComboBox_->addItem(ToQString(BrowserModeText(mode)));
  autoModeCheckBox_ =
      Named(new QCheckBox(ToQString(kAutodetectBox), this), "AutoSectorModeCheckBox");

  dump_ = Named(new QPlainTextEdit(this), "RichEdit");
  dump_->setReadOnly(true);
  dump_->setFont(DumpFont());
  // A wrapped line would break the columns of bytes, so long lines scroll sideways instead.
  dump_->setLineWrapMode(QPlainTextEdit::NoWrap);
  dump_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  dump_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A line of 26 bytes: "(0000)  " and 26 × "XX ".
  dump_->setMinimumWidth(QFontMetrics(dump_->font()).horizontalAdvance(QString(88, 'X')) + 40);
  dump_->setMinimumHeight(QFontMetrics(dump_->font()).height() * 24);

  displayOptions_ = Named(new QGroupBox(ToQString(kDisplayOptionsGroup), this), "GroupBox1");
  syncCheckBox_ = Named(new QCheckBox(ToQString(kSyncBox), displayOptions_), "SyncCheckBox");
  headerCheckBox_ = Named(new QCheckBox(ToQString(kHeaderBox), displayOptions_), "HeaderCheckBox");
  subHeaderCheckBox_ =
      Named(new QCheckBox(ToQString(kSubHeaderBox), displayOptions_), "SubHeaderCheckBox");
  dataCheckBox_ = Named(new QCheckBox(ToQString(kDataBox), displayOptions_), "DataCheckBox");
  edcEccCheckBox_ = Named(new QCheckBox(ToQString(kEdcEccBox), displayOptions_), "EDCECCCheckBox");
  subQCheckBox_ = Named(new QCheckBox(ToQString(kSubQBox), displayOptions_), "SubQChannelCheckBox");
  scrambleCheckBox_ =
      Named(new QCheckBox(ToQString(kScrambleBox), displayOptions_), "ScrambleCheckBox");
  auto* options = new QVBoxLayout(displayOptions_);
  for (QCheckBox* box : {syncCheckBox_, headerCheckBox_, subHeaderCheckBox_, dataCheckBox_,
                         edcEccCheckBox_, subQCheckBox_, scrambleCheckBox_}) {
    options->addWidget(box);
    // clicked comes from the user alone, not from setChecked, so ShowState can set the boxes
    // without starting another redraw.
    connect(box, &QCheckBox::clicked, this, &SectorBrowserWindow::RedrawOnCheckBoxClick);
  }
  options->addStretch();

  sectorRow_ = new QHBoxLayout;
  sectorRow_->addWidget(sectorLabel_);
  sectorRow_->addWidget(sectorEdit_);
  sectorRow_->addWidget(refreshButton_);
  sectorRow_->addWidget(incButton_);
  sectorRow_->addWidget(decButton_);
  sectorRow_->addSpacing(12);
  sectorRow_->addWidget(modeComboBox_);
  sectorRow_->addWidget(autoModeCheckBox_);
  sectorRow_->addWidget(sectorBytes_);
  sectorRow_->addStretch();
  // Stays empty here; derived windows fill it through AddRow, and their rows appear between the
  // sector row and the dump.
  ownRows_ = new QVBoxLayout;
  auto* dumpRow = new QHBoxLayout;
  dumpRow->addWidget(dump_, 1);
  dumpRow->addWidget(displayOptions_, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout(this);
  column->addLayout(sectorRow_);
  column->addLayout(ownRows_);
  column->addLayout(dumpRow, 1);

  connect(incButton_, &QPushButton::clicked, this, &SectorBrowserWindow::IncButtonClick);
  connect(decButton_, &QPushButton::clicked, this, &SectorBrowserWindow::DecButtonClick);
  connect(refreshButton_, &QPushButton::clicked, this, &SectorBrowserWindow::RefreshButtonClick);
  connect(sectorEdit_, &QLineEdit::returnPressed, this, &SectorBrowserWindow::RefreshButtonClick);
  // Unlike clicked, this signal also fires when code changes the index. It is connected after the
  // box is filled, and ShowState blocks it.
  connect(modeComboBox_, &QComboBox::currentIndexChanged, this,
          &SectorBrowserWindow::ModeComboBoxChange);
  connect(autoModeCheckBox_, &QCheckBox::clicked, this,
          &SectorBrowserWindow::AutoSectorModeCheckBoxClick);
  KeepPlacement(*this);
  InstallWindowKeys(*this);
}

SectorBrowserWindow::~SectorBrowserWindow() = default;

// Must run before the window is shown or a handler is called, since they use browser_ without a
// check. The pointer is not owned, so the browser has to live as long as the window uses it.
// Nothing is read here.
void SectorBrowserWindow::Attach(SectorBrowser& browser) {
  browser_ = &browser;
  ShowState();
}

void SectorBrowserWindow::AddBeforeMode(QWidget* widget) {
  // Inserting at the mode box's own index pushes that box to the right; widgets added one after
  // another keep their order.
  sectorRow_->insertWidget(sectorRow_->indexOf(modeComboBox_), widget);
}

void SectorBrowserWindow::AddRow(QLayout* row) {
  ownRows_->addLayout(row);
}

// Copies the browser's state into the widgets without reading a sector, so a handler has to call
// the browser first.
void SectorBrowserWindow::ShowState() {
  const SectorBrowser& b = *browser_;
  // Held to the end of the method: otherwise setCurrentText could run ModeComboBoxChange, which
  // reads the sector and calls ShowState again.
  const QSignalBlocker mode(modeComboBox_);
  sectorEdit_->setText(QString::fromStdString(b.SectorText()));
  sectorBytes_->clear();
  modeComboBox_->setCurrentText(ToQString(BrowserModeText(b.Mode())));
  autoModeCheckBox_->setChecked(b.Autodetect());
  const DisplayState& display = b.Display();
  const struct {
    QCheckBox* box;
    bool checked;
    bool enabled;
  } boxes[] = {{syncCheckBox_, display.checked.sync, display.enabled.sync},
               {headerCheckBox_, display.checked.header, display.enabled.header},
               {subHeaderCheckBox_, display.checked.subHeader, display.enabled.subHeader},
               {dataCheckBox_, display.checked.data, true},
               {edcEccCheckBox_, display.checked.edcEcc, display.enabled.edcEcc},
               {subQCheckBox_, display.checked.subQ, display.enabled.subQ},
               {scrambleCheckBox_, display.checked.scramble, true}};
  // The data and scramble boxes have no enabled state of their own and are passed true above.
  for (const auto& entry : boxes) {
    entry.box->setChecked(entry.checked);
    entry.box->setEnabled(entry.enabled);
  }
  if (b.Error().empty()) {
    dump_->setPlainText(QString::fromStdString(b.Dump()));
    reportedError_.clear();
  } else {
    dump_->setPlainText(QString::fromStdString(b.Error()));
    // The same message is raised once in a row: stepping through sectors that fail with one
    // identical text gives one box, while the dump area shows the text each time. A successful
    // read clears the memory, so a later failure is reported again.
    if (b.Error() != reportedError_) {
      // Stored before the box is raised, so a refresh that happened while it was open would not
      // raise the same message again.
      reportedError_ = b.Error();
      ui_.Error(b.Error());
    }
  }
  // Runs on failure too, so a derived window's own fields follow the current sector even when it
  // has no dump.
  ShowOwnState();
}

void SectorBrowserWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, as when a minimized window is restored;
  // they cause no new read.
  if (event->spontaneous()) return;
  // The window's first read happens here, not in the constructor or Attach. Showing it again after
  // it was hidden reads afresh.
  browser_->SectorChange();
  ShowState();
}

void SectorBrowserWindow::IncButtonClick() {
  browser_->Inc();
  ShowState();
}

void SectorBrowserWindow::DecButtonClick() {
  browser_->Dec();
  ShowState();
}

void SectorBrowserWindow::RefreshButtonClick() {
  // On a refusal the browser is unchanged and ShowState is skipped, so the typed text stays in the
  // edit to be corrected.
  if (const auto refusal = browser_->Refresh(sectorEdit_->text().toStdString())) {
    ui_.Error(*refusal);
    return;
  }
  ShowState();
}

void SectorBrowserWindow::ModeComboBoxChange(int index) {
  // A combo box reports -1 when nothing is selected, which must not index the array.
  if (index < 0 || index >= static_cast<int>(std::size(kModes))) return;
  // With autodetection on, a successful read replaces the mode chosen here, and ShowState then
  // sets the box to the mode found.
  browser_->ChangeMode(kModes[index]);
  ShowState();
}

void SectorBrowserWindow::AutoSectorModeCheckBoxClick() {
  // By the time clicked arrives the box already holds its new state.
  browser_->SetAutodetect(autoModeCheckBox_->isChecked());
  ShowState();
}

// Gathers all seven boxes, whichever was clicked, because SetOptions replaces the whole set. With
// autodetection on, a successful read sets the scramble option again, so a click on that box lasts
// only while autodetection is off.
void SectorBrowserWindow::RedrawOnCheckBoxClick() {
  DisplayOptions options;
  options.sync = syncCheckBox_->isChecked();
  options.header = headerCheckBox_->isChecked();
  options.subHeader = subHeaderCheckBox_->isChecked();
  options.data = dataCheckBox_->isChecked();
  options.edcEcc = edcEccCheckBox_->isChecked();
  options.subQ = subQCheckBox_->isChecked();
  options.scramble = scrambleCheckBox_->isChecked();
  browser_->SetOptions(options);
  ShowState();
}

}  // namespace kl
