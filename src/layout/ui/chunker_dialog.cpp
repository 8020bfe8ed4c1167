#include "layout/ui/chunker_dialog.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <span>

#include "layout/bin_chunker.h"
#include "layout/layout_texts.h"
#include "platform/ui/qt_text.h"
#include "platform/ui_services.h"

namespace kl {

namespace {

QComboBox* Choices(QWidget* parent, const char* name, std::span<const std::string_view> items) {
  auto* box = Named(new QComboBox(parent), name);
  for (std::string_view item : items) box->addItem(ToQString(item));
  return box;
}

}  // namespace

ChunkerDialog::ChunkerDialog(BinChunker& chunker, QWidget* parent)
    : QDialog(parent), chunker_(chunker) {
  setObjectName("BinChunkerForm");
  setWindowTitle(ToQString(kChunkerCaption));
  setModal(true);

  GroupBox1 = Named(new QGroupBox(ToQString(kChunkerDataGroup), this), "GroupBox1");
  Mode1Label = Named(new QLabel(ToQString(kChunkerMode1Label), GroupBox1), "Mode1Label");
  Mode1ComboBox = Choices(GroupBox1, "Mode1ComboBox", kChunkerMode1Choices);
  Mode2Label = Named(new QLabel(ToQString(kChunkerMode2Label), GroupBox1), "Mode2Label");
  Mode2ComboBox = Choices(GroupBox1, "Mode2ComboBox", kChunkerMode2Choices);
  auto* data = new QFormLayout(GroupBox1);
  data->addRow(Mode1Label, Mode1ComboBox);
  data->addRow(Mode2Label, Mode2ComboBox);

  GroupBox2 = Named(new QGroupBox(ToQString(kChunkerAudioGroup), this), "GroupBox2");
  AudioLabel = Named(new QLabel(ToQString(kChunkerAudioLabel), GroupBox2), "AudioLabel");
  AudioComboBox = Choices(GroupBox2, "AudioComboBox", kChunkerAudioChoices);
  auto* audio = new QFormLayout(GroupBox2);
  audio->addRow(AudioLabel, AudioComboBox);

  OKButton = Named(new QPushButton(ToQString(kOkCaption), this), "OKButton");
  CancelButton = Named(new QPushButton(ToQString(kCancelCaption), this), "CancelButton");
  OKButton->setDefault(true);

  auto* groups = new QHBoxLayout;
  groups->addWidget(GroupBox1);
  groups->addWidget(GroupBox2, 0, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  auto* whole = new QVBoxLayout(this);
  whole->addLayout(groups);
  whole->addLayout(buttons);

  // The client area is fixed unless the font needs more room.
  const QSize size = sizeHint().expandedTo(QSize(kClientWidth, kClientHeight));
  setFixedSize(size);

  connect(OKButton, &QPushButton::clicked, this, &ChunkerDialog::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &ChunkerDialog::CancelButtonClick);
}

void ChunkerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // The last choice, kept by the chunker.
  const ChunkerOptions& options = chunker_.Options;
  Mode1ComboBox->setCurrentIndex(options.mode1Cooked ? 0 : 1);
  Mode2ComboBox->setCurrentText(QString::number(Mode2FileBps(options.mode2)));
  AudioComboBox->setCurrentIndex(options.audioWav ? 0 : 1);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void ChunkerDialog::OKButtonClick() {
  ChunkerOptions& options = chunker_.Options;
  options.mode1Cooked = Mode1ComboBox->currentIndex() == 0;
  options.mode2 =
      ParseMode2FileForm(Mode2ComboBox->currentText().toStdString()).value_or(Mode2FileForm::kRaw);
  options.audioWav = AudioComboBox->currentIndex() == 0;
  // A cancelled save prompt leaves the options open.
  if (chunker_.OKButtonClick()) accept();
}

void ChunkerDialog::CancelButtonClick() {
  reject();
}

}  // namespace kl
