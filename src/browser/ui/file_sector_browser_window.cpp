#include "browser/ui/file_sector_browser_window.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <iterator>
#include <vector>

#include "browser/browser_mode.h"
#include "browser/browser_texts.h"
#include "browser/file_sector_source.h"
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

FileSectorBrowserWindow::FileSectorBrowserWindow(UiServices& ui, const TTrackImageData& track,
                                                 QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      source_(std::make_unique<FileSectorSource>(track.FileName, track.StartOffset)),
      browser_(
          std::make_unique<SectorBrowser>(*source_, InitialBrowserSectorSize(track.SourceBPS))) {
  setObjectName("FileSectorBrowserForm");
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
  SecSizeComboBox = Named(new QComboBox(this), "SecSizeComboBox");
  for (int size : kBrowserSectorSizes) SecSizeComboBox->addItem(QString::number(size), size);
  ModeComboBox = Named(new QComboBox(this), "ModeComboBox");
  for (BrowserMode mode : kModes) ModeComboBox->addItem(ToQString(BrowserModeText(mode)));
  AutoSectorModeCheckBox =
      Named(new QCheckBox(ToQString(kAutodetectBox), this), "AutoSectorModeCheckBox");
  ImageFileLabel =
      Named(new QLabel(ToQString(kImageFilePrefix) + QString::fromStdString(track.FileName), this),
            "ImageFileLabel");
  ImageFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FilePosition = Named(new QLabel(ToQString(kFilePositionLabel), this), "FilePosition");
  FilePositionLabel = Named(new QLabel(this), "FilePositionLabel");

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
    connect(box, &QCheckBox::clicked, this, &FileSectorBrowserWindow::RedrawOnCheckBoxClick);
  }
  options->addStretch();

  auto* sectorRow = new QHBoxLayout;
  sectorRow->addWidget(CurrentSector);
  sectorRow->addWidget(CurrentSectorEdit);
  sectorRow->addWidget(RefreshButton);
  sectorRow->addWidget(IncButton);
  sectorRow->addWidget(DecButton);
  sectorRow->addSpacing(12);
  sectorRow->addWidget(SecSizeComboBox);
  sectorRow->addWidget(ModeComboBox);
  sectorRow->addWidget(AutoSectorModeCheckBox);
  sectorRow->addWidget(SectorBytes);
  sectorRow->addStretch();
  auto* positionRow = new QHBoxLayout;
  positionRow->addWidget(FilePosition);
  positionRow->addWidget(FilePositionLabel);
  positionRow->addStretch();

  auto* grid = new QGridLayout(this);
  grid->addLayout(sectorRow, 0, 0, 1, 2);
  grid->addWidget(ImageFileLabel, 1, 0, 1, 2);
  grid->addLayout(positionRow, 2, 0, 1, 2);
  grid->addWidget(RichEdit, 3, 0);
  grid->addWidget(GroupBox1, 3, 1, Qt::AlignTop);
  grid->setRowStretch(3, 1);
  grid->setColumnStretch(0, 1);

  connect(IncButton, &QPushButton::clicked, this, &FileSectorBrowserWindow::IncButtonClick);
  connect(DecButton, &QPushButton::clicked, this, &FileSectorBrowserWindow::DecButtonClick);
  connect(RefreshButton, &QPushButton::clicked, this, &FileSectorBrowserWindow::RefreshButtonClick);
  connect(CurrentSectorEdit, &QLineEdit::returnPressed, this,
          &FileSectorBrowserWindow::RefreshButtonClick);
  connect(SecSizeComboBox, &QComboBox::currentIndexChanged, this,
          &FileSectorBrowserWindow::SecSizeComboBoxChange);
  connect(ModeComboBox, &QComboBox::currentIndexChanged, this,
          &FileSectorBrowserWindow::ModeComboBoxChange);
  connect(AutoSectorModeCheckBox, &QCheckBox::clicked, this,
          &FileSectorBrowserWindow::AutoSectorModeCheckBoxClick);
  ShowState();
}

FileSectorBrowserWindow::~FileSectorBrowserWindow() = default;

void FileSectorBrowserWindow::ShowState() {
  const SectorBrowser& b = *browser_;
  const QSignalBlocker size(SecSizeComboBox);
  const QSignalBlocker mode(ModeComboBox);
  CurrentSectorEdit->setText(QString::fromStdString(b.SectorText()));
  SectorBytes->clear();
  SecSizeComboBox->setCurrentIndex(SecSizeComboBox->findData(b.Size()));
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
  const auto position = b.FilePosition();
  FilePositionLabel->setText(position ? QString::number(*position) : QString());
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
}

void FileSectorBrowserWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  browser_->SectorChange();
  ShowState();
}

void FileSectorBrowserWindow::IncButtonClick() {
  browser_->Inc();
  ShowState();
}

void FileSectorBrowserWindow::DecButtonClick() {
  browser_->Dec();
  ShowState();
}

void FileSectorBrowserWindow::RefreshButtonClick() {
  if (const auto refusal = browser_->Refresh(CurrentSectorEdit->text().toStdString())) {
    ui_.Error(*refusal);
    return;
  }
  ShowState();
}

void FileSectorBrowserWindow::SecSizeComboBoxChange(int index) {
  browser_->ChangeSize(SecSizeComboBox->itemData(index).toInt());
  ShowState();
}

void FileSectorBrowserWindow::ModeComboBoxChange(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kModes))) return;
  browser_->ChangeMode(kModes[index]);
  ShowState();
}

void FileSectorBrowserWindow::AutoSectorModeCheckBoxClick() {
  browser_->SetAutodetect(AutoSectorModeCheckBox->isChecked());
  ShowState();
}

void FileSectorBrowserWindow::RedrawOnCheckBoxClick() {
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
