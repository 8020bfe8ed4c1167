/*
 * Shows the chunker's options as three choice boxes and writes them back when OK is pressed. The
 * options live in the BinChunker, not in the dialog: showEvent copies them into the boxes, and
 * OKButtonClick stores the boxes before it starts the chunker's own OK step. Cancel stores
 * nothing, so the next showing starts from the chunker's values again.
 */
#include "layout/ui/chunker_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <span>

#include "layout/bin_chunker.h"
#include "layout/layout_texts.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"
#include "platform/ui_services.h"

namespace kl {

namespace {

// The items keep the order of the given list, and the dialog relies on it: index 0 of the Mode 1
// box means cooked and index 0 of the audio box means WAV.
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

  dataGroup_ = Named(new QGroupBox(ToQString(kChunkerDataGroup), this), "GroupBox1");
  mode1Label_ = Named(new QLabel(ToQString(kChunkerMode1Label), dataGroup_), "Mode1Label");
  mode1ComboBox_ = Choices(dataGroup_, "Mode1ComboBox", kChunkerMode1Choices);
  mode2Label_ = Named(new QLabel(ToQString(kChunkerMode2Label), dataGroup_), "Mode2Label");
  mode2ComboBox_ = Choices(dataGroup_, "Mode2ComboBox", kChunkerMode2Choices);
  auto* data = new QFormLayout(dataGroup_);
  data->addRow(mode1Label_, mode1ComboBox_);
  data->addRow(mode2Label_, mode2ComboBox_);

  audioGroup_ = Named(new QGroupBox(ToQString(kChunkerAudioGroup), this), "GroupBox2");
  audioLabel_ = Named(new QLabel(ToQString(kChunkerAudioLabel), audioGroup_), "AudioLabel");
  audioComboBox_ = Choices(audioGroup_, "AudioComboBox", kChunkerAudioChoices);
  auto* audio = new QFormLayout(audioGroup_);
  audio->addRow(audioLabel_, audioComboBox_);

  okButton_ = Named(new QPushButton(ToQString(kOkCaption), this), "OKButton");
  cancelButton_ = Named(new QPushButton(ToQString(kCancelCaption), this), "CancelButton");
  okButton_->setDefault(true);

  auto* groups = new QHBoxLayout;
  groups->addWidget(dataGroup_);
  groups->addWidget(audioGroup_, 0, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  auto* whole = new QVBoxLayout(this);
  whole->addLayout(groups);
  whole->addLayout(buttons);

  // The client area is fixed unless the font needs more room.
  const QSize size = sizeHint().expandedTo(QSize(kClientWidth, kClientHeight));
  setFixedSize(size);

  connect(okButton_, &QPushButton::clicked, this, &ChunkerDialog::OKButtonClick);
  connect(cancelButton_, &QPushButton::clicked, this, &ChunkerDialog::CancelButtonClick);
  KeepPlacement(*this);
  InstallWindowKeys(*this);
}

void ChunkerDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimized
  // window; reloading then would discard choices not yet confirmed.
  if (event->spontaneous()) return;
  // The last choice, kept by the chunker.
  const ChunkerOptions& options = chunker_.Options;
  mode1ComboBox_->setCurrentIndex(options.mode1Cooked ? 0 : 1);
  // Selected by text, not by index: the box is not editable, so a size without an equal entry
  // would leave the selection as it was.
  mode2ComboBox_->setCurrentText(QString::number(Mode2FileBps(options.mode2)));
  audioComboBox_->setCurrentIndex(options.audioWav ? 0 : 1);
}

void ChunkerDialog::OKButtonClick() {
  // A reference into the chunker, so the choices are in place before its OKButtonClick runs, and
  // they stay stored even when that returns false.
  ChunkerOptions& options = chunker_.Options;
  options.mode1Cooked = mode1ComboBox_->currentIndex() == 0;
  options.mode2 =
      ParseMode2FileForm(mode2ComboBox_->currentText().toStdString()).value_or(Mode2FileForm::kRaw);
  options.audioWav = audioComboBox_->currentIndex() == 0;
  // A cancelled save prompt leaves the options open.
  if (chunker_.OKButtonClick()) accept();
}

void ChunkerDialog::CancelButtonClick() {
  reject();
}

}  // namespace kl
