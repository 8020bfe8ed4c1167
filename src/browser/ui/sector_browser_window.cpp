#include "browser/ui/sector_browser_window.h"

#include <QFontDatabase>
#include <QShowEvent>
#include <QSignalBlocker>

#include <iterator>

#include "browser/browser_mode.h"
#include "browser/browser_texts.h"
#include "browser/sector_browser.h"
#include "platform/ui/qt_text.h"
#include "platform/ui_services.h"

namespace kl {

namespace {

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

  CurrentSector = Named(new QLabel(ToQString(kLbaLabel), this), "CurrentSector");
  CurrentSectorEdit = Named(new QLineEdit(this), "CurrentSectorEdit");
  CurrentSectorEdit->setMaximumWidth(fontMetrics().horizontalAdvance(QString(12, '0')));
  CurrentSector->setBuddy(CurrentSectorEdit);
  RefreshButton = Named(new QPushButton(ToQString(kRefreshButton), this), "RefreshButton");
  IncButton = Named(new QPushButton(ToQString(kIncButton), this), "IncButton");
  DecButton = Named(new QPushButton(ToQString(kDecButton), this), "DecButton");
  // Enter belongs to the sector edit, not to a default button.
  for (QPushButton* button : {RefreshButton, IncButton, DecButton}) button->setAutoDefault(false);
  SectorBytes = Named(new QLabel(this), "SectorBytes");
  ModeComboBox = Named(new QComboBox(this), "ModeComboBox");
  for (BrowserMode mode : kModes) ModeComboBox->addItem(ToQString(BrowserModeText(mode)));
  AutoSectorModeCheckBox =
      Named(new QCheckBox(ToQString(kAutodetectBox), this), "AutoSectorModeCheckBox");

  RichEdit = Named(new QPlainTextEdit(this), "RichEdit");
  RichEdit->setReadOnly(true);
  RichEdit->setFont(DumpFont());
  RichEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  RichEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // A line of 26 bytes: "(0000)  " and 26 × "XX ".
  RichEdit->setMinimumWidth(QFontMetrics(RichEdit->font()).horizontalAdvance(QString(88, 'X')) +
                            40);
  RichEdit->setMinimumHeight(QFontMetrics(RichEdit->font()).height() * 24);

  GroupBox1 = Named(new QGroupBox(ToQString(kDisplayOptionsGroup), this), "GroupBox1");
  SyncCheckBox = Named(new QCheckBox(ToQString(kSyncBox), GroupBox1), "SyncCheckBox");
  HeaderCheckBox = Named(new QCheckBox(ToQString(kHeaderBox), GroupBox1), "HeaderCheckBox");
  SubHeaderCheckBox =
      Named(new QCheckBox(ToQString(kSubHeaderBox), GroupBox1), "SubHeaderCheckBox");
  DataCheckBox = Named(new QCheckBox(ToQString(kDataBox), GroupBox1), "DataCheckBox");
  EDCECCCheckBox = Named(new QCheckBox(ToQString(kEdcEccBox), GroupBox1), "EDCECCCheckBox");
  SubQChannelCheckBox = Named(new QCheckBox(ToQString(kSubQBox), GroupBox1), "SubQChannelCheckBox");
  ScrambleCheckBox = Named(new QCheckBox(ToQString(kScrambleBox), GroupBox1), "ScrambleCheckBox");
  auto* options = new QVBoxLayout(GroupBox1);
  for (QCheckBox* box : {SyncCheckBox, HeaderCheckBox, SubHeaderCheckBox, DataCheckBox,
                         EDCECCCheckBox, SubQChannelCheckBox, ScrambleCheckBox}) {
    options->addWidget(box);
    connect(box, &QCheckBox::clicked, this, &SectorBrowserWindow::RedrawOnCheckBoxClick);
  }
  options->addStretch();

  sectorRow_ = new QHBoxLayout;
  sectorRow_->addWidget(CurrentSector);
  sectorRow_->addWidget(CurrentSectorEdit);
  sectorRow_->addWidget(RefreshButton);
  sectorRow_->addWidget(IncButton);
  sectorRow_->addWidget(DecButton);
  sectorRow_->addSpacing(12);
  sectorRow_->addWidget(ModeComboBox);
  sectorRow_->addWidget(AutoSectorModeCheckBox);
  sectorRow_->addWidget(SectorBytes);
  sectorRow_->addStretch();
  ownRows_ = new QVBoxLayout;
  auto* dumpRow = new QHBoxLayout;
  dumpRow->addWidget(RichEdit, 1);
  dumpRow->addWidget(GroupBox1, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout(this);
  column->addLayout(sectorRow_);
  column->addLayout(ownRows_);
  column->addLayout(dumpRow, 1);

  connect(IncButton, &QPushButton::clicked, this, &SectorBrowserWindow::IncButtonClick);
  connect(DecButton, &QPushButton::clicked, this, &SectorBrowserWindow::DecButtonClick);
  connect(RefreshButton, &QPushButton::clicked, this, &SectorBrowserWindow::RefreshButtonClick);
  connect(CurrentSectorEdit, &QLineEdit::returnPressed, this,
          &SectorBrowserWindow::RefreshButtonClick);
  connect(ModeComboBox, &QComboBox::currentIndexChanged, this,
          &SectorBrowserWindow::ModeComboBoxChange);
  connect(AutoSectorModeCheckBox, &QCheckBox::clicked, this,
          &SectorBrowserWindow::AutoSectorModeCheckBoxClick);
}

SectorBrowserWindow::~SectorBrowserWindow() = default;

void SectorBrowserWindow::Attach(SectorBrowser& browser) {
  browser_ = &browser;
  ShowState();
}

void SectorBrowserWindow::AddBeforeMode(QWidget* widget) {
  sectorRow_->insertWidget(sectorRow_->indexOf(ModeComboBox), widget);
}

void SectorBrowserWindow::AddRow(QLayout* row) {
  ownRows_->addLayout(row);
}

void SectorBrowserWindow::ShowState() {
  const SectorBrowser& b = *browser_;
  const QSignalBlocker mode(ModeComboBox);
  CurrentSectorEdit->setText(QString::fromStdString(b.SectorText()));
  SectorBytes->clear();
  ModeComboBox->setCurrentText(ToQString(BrowserModeText(b.Mode())));
  AutoSectorModeCheckBox->setChecked(b.Autodetect());
  const DisplayState& display = b.Display();
  const struct {
    QCheckBox* box;
    bool checked;
    bool enabled;
  } boxes[] = {{SyncCheckBox, display.checked.sync, display.enabled.sync},
               {HeaderCheckBox, display.checked.header, display.enabled.header},
               {SubHeaderCheckBox, display.checked.subHeader, display.enabled.subHeader},
               {DataCheckBox, display.checked.data, true},
               {EDCECCCheckBox, display.checked.edcEcc, display.enabled.edcEcc},
               {SubQChannelCheckBox, display.checked.subQ, display.enabled.subQ},
               {ScrambleCheckBox, display.checked.scramble, true}};
  for (const auto& entry : boxes) {
    entry.box->setChecked(entry.checked);
    entry.box->setEnabled(entry.enabled);
  }
  if (b.Error().empty()) {
    RichEdit->setPlainText(QString::fromStdString(b.Dump()));
    reportedError_.clear();
  } else {
    RichEdit->setPlainText(QString::fromStdString(b.Error()));
    if (b.Error() != reportedError_) {
      reportedError_ = b.Error();
      ui_.Error(b.Error());
    }
  }
  ShowOwnState();
}

void SectorBrowserWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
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
  if (const auto refusal = browser_->Refresh(CurrentSectorEdit->text().toStdString())) {
    ui_.Error(*refusal);
    return;
  }
  ShowState();
}

void SectorBrowserWindow::ModeComboBoxChange(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kModes))) return;
  browser_->ChangeMode(kModes[index]);
  ShowState();
}

void SectorBrowserWindow::AutoSectorModeCheckBoxClick() {
  browser_->SetAutodetect(AutoSectorModeCheckBox->isChecked());
  ShowState();
}

void SectorBrowserWindow::RedrawOnCheckBoxClick() {
  DisplayOptions options;
  options.sync = SyncCheckBox->isChecked();
  options.header = HeaderCheckBox->isChecked();
  options.subHeader = SubHeaderCheckBox->isChecked();
  options.data = DataCheckBox->isChecked();
  options.edcEcc = EDCECCCheckBox->isChecked();
  options.subQ = SubQChannelCheckBox->isChecked();
  options.scramble = ScrambleCheckBox->isChecked();
  browser_->SetOptions(options);
  ShowState();
}

}  // namespace kl
