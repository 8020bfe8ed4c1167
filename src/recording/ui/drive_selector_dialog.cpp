#include "recording/ui/drive_selector_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"
#include "platform/ui_services.h"
#include "recording/drive_selector_form.h"

namespace kl {

DriveSelectorDialog::DriveSelectorDialog(TDriveSelectorForm& form, QWidget* parent)
    : QDialog(parent), form_(form) {
  setObjectName("DriveSelectorForm");
  setWindowTitle(ToQString(kDriveSelectorCaption));
  setModal(true);

  Panel1 = Named(new QFrame(this), "Panel1");
  Panel1->setFrameShape(QFrame::StyledPanel);
  Panel1->setFrameShadow(QFrame::Sunken);
  DeviceLabel = Named(new QLabel(ToQString(kRecordingDeviceLabel), Panel1), "DeviceLabel");
  RecordersComboBox = Named(new QComboBox(Panel1), "RecordersComboBox");
  SpeedLabel = Named(new QLabel(ToQString(kWritingSpeedLabel), Panel1), "SpeedLabel");
  SpeedComboBox = Named(new QComboBox(Panel1), "SpeedComboBox");
  RecordingMethodLabel =
      Named(new QLabel(ToQString(kRecordingMethodLabel), Panel1), "RecordingMethodLabel");
  RecordingMethodComboBox = Named(new QComboBox(Panel1), "RecordingMethodComboBox");
  // A recorder line is long ("00:01  VENDOR PRODUCT REV"): the list shows it whole.
  RecordersComboBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  RecordersComboBox->setMinimumContentsLength(32);

  auto* fields = new QFormLayout(Panel1);
  fields->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  fields->addRow(DeviceLabel, RecordersComboBox);
  fields->addRow(SpeedLabel, SpeedComboBox);
  fields->addRow(RecordingMethodLabel, RecordingMethodComboBox);
  DeviceLabel->setBuddy(RecordersComboBox);
  SpeedLabel->setBuddy(SpeedComboBox);
  RecordingMethodLabel->setBuddy(RecordingMethodComboBox);

  EjectCDCheckBox = Named(new QCheckBox(ToQString(kEjectCdCaption), this), "EjectCDCheckBox");
  EnableSoftwareCacheCheckBox = Named(new QCheckBox(ToQString(kEnableSoftwareCacheCaption), this),
                                      "EnableSoftwareCacheCheckBox");
  TestBurnCheckBox = Named(new QCheckBox(ToQString(kTestBurnCaption), this), "TestBurnCheckBox");
  DebugCheckBox = Named(new QCheckBox(ToQString(kDebugCaption), this), "DebugCheckBox");
  auto* options = new QHBoxLayout;
  for (QCheckBox* box :
       {EjectCDCheckBox, EnableSoftwareCacheCheckBox, TestBurnCheckBox, DebugCheckBox}) {
    options->addWidget(box);
  }
  options->addStretch();

  OKButton = Named(new QPushButton(ToQString(kOkCaption), this), "OKButton");
  CancelButton = Named(new QPushButton(ToQString(kCancelCaption), this), "CancelButton");
  OKButton->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);

  auto* whole = new QVBoxLayout(this);
  whole->addWidget(Panel1);
  whole->addLayout(options);
  whole->addLayout(buttons);
  whole->setSizeConstraint(QLayout::SetFixedSize);

  connect(RecordersComboBox, &QComboBox::currentIndexChanged, this,
          &DriveSelectorDialog::RecordersComboBoxChange);
  connect(OKButton, &QPushButton::clicked, this, &DriveSelectorDialog::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &DriveSelectorDialog::CancelButtonClick);
  form_.OnClose = [this] { done(closeResult_); };

  form_.FormCreate();
  LoadControls();
}

DriveSelectorDialog::~DriveSelectorDialog() {
  form_.OnClose = nullptr;
}

void DriveSelectorDialog::StoreControls() {
  form_.RecorderIndex = RecordersComboBox->currentIndex();
  form_.SpeedIndex = SpeedComboBox->currentIndex();
  form_.MethodIndex = RecordingMethodComboBox->currentIndex();
  form_.EjectCD = EjectCDCheckBox->isChecked();
  form_.EnableSoftwareCache = EnableSoftwareCacheCheckBox->isChecked();
  form_.TestBurn = TestBurnCheckBox->isChecked();
  form_.Debug = DebugCheckBox->isChecked();
}

void DriveSelectorDialog::LoadControls() {
  loading_ = true;
  const QSignalBlocker recorders(RecordersComboBox);
  RecordersComboBox->clear();
  for (const std::string& item : form_.RecorderItems) {
    RecordersComboBox->addItem(QString::fromStdString(item));
  }
  RecordersComboBox->setCurrentIndex(form_.RecorderIndex);
  SpeedComboBox->clear();
  for (const TSpeedEntry& speed : form_.SpeedItems) {
    SpeedComboBox->addItem(QString::fromStdString(speed.text), speed.kbPerSecond);
  }
  SpeedComboBox->setCurrentIndex(form_.SpeedIndex);
  RecordingMethodComboBox->clear();
  for (const RecordingMethod method : form_.MethodItems) {
    RecordingMethodComboBox->addItem(ToQString(RecordingMethodText(method)));
  }
  RecordingMethodComboBox->setCurrentIndex(form_.MethodIndex);
  EjectCDCheckBox->setChecked(form_.EjectCD);
  EnableSoftwareCacheCheckBox->setChecked(form_.EnableSoftwareCache);
  TestBurnCheckBox->setChecked(form_.TestBurn);
  DebugCheckBox->setChecked(form_.Debug);
  loading_ = false;
}

void DriveSelectorDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shown again after being minimised is not a new showing.
  if (event->spontaneous()) return;
  StoreControls();
  form_.FormShow();
  LoadControls();
}

void DriveSelectorDialog::RecordersComboBoxChange(int /*index*/) {
  if (loading_) return;
  StoreControls();
  form_.RecordersComboBoxChange();
  LoadControls();
}

void DriveSelectorDialog::OKButtonClick() {
  StoreControls();
  closeResult_ = QDialog::Accepted;
  form_.OKButtonClick();
  closeResult_ = QDialog::Rejected;
}

void DriveSelectorDialog::reject() {
  CancelButtonClick();
}

void DriveSelectorDialog::CancelButtonClick() {
  closeResult_ = QDialog::Rejected;
  form_.CancelButtonClick();
}

}  // namespace kl
