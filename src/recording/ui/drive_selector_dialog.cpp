/*
 * Builds the widgets once and from then on moves values between them and the setup, which makes
 * the decisions. Choices in the three lists travel as indices, so a combo box must hold its items
 * in the order of the setup's list. A change of recorder is passed on at once, because the other
 * lists are then filled anew; the remaining edits wait for the next StoreControls. Neither button
 * closes the dialog itself: the setup calls OnClose, which picks the result.
 */
#include "recording/ui/drive_selector_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"
#include "platform/ui_services.h"
#include "recording/drive_selector_form.h"

namespace kl {

DriveSelectorDialog::DriveSelectorDialog(RecordingSetup& setup, QWidget* parent)
    : QDialog(parent), setup_(setup) {
  setObjectName("DriveSelectorForm");
  setWindowTitle(ToQString(kDriveSelectorCaption));
  setModal(true);

  setupPanel_ = Named(new QFrame(this), "Panel1");
  setupPanel_->setFrameShape(QFrame::StyledPanel);
  setupPanel_->setFrameShadow(QFrame::Sunken);
  deviceLabel_ = Named(new QLabel(ToQString(kRecordingDeviceLabel), setupPanel_), "DeviceLabel");
  recordersComboBox_ = Named(new QComboBox(setupPanel_), "RecordersComboBox");
  speedLabel_ = Named(new QLabel(ToQString(kWritingSpeedLabel), setupPanel_), "SpeedLabel");
  speedComboBox_ = Named(new QComboBox(setupPanel_), "SpeedComboBox");
  recordingMethodLabel_ =
      Named(new QLabel(ToQString(kRecordingMethodLabel), setupPanel_), "RecordingMethodLabel");
  recordingMethodComboBox_ = Named(new QComboBox(setupPanel_), "RecordingMethodComboBox");
  // A recorder line is long ("00:01  VENDOR PRODUCT REV"): the list shows it whole.
  recordersComboBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // Leaves room for 32 characters even while the list is empty or its lines are short.
  recordersComboBox_->setMinimumContentsLength(32);

  auto* fields = new QFormLayout(setupPanel_);
  fields->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
  fields->addRow(deviceLabel_, recordersComboBox_);
  fields->addRow(speedLabel_, speedComboBox_);
  fields->addRow(recordingMethodLabel_, recordingMethodComboBox_);
  // QFormLayout makes a buddy only for labels it creates from a string; these are ready-made
  // widgets, so the link is set by hand.
  deviceLabel_->setBuddy(recordersComboBox_);
  speedLabel_->setBuddy(speedComboBox_);
  recordingMethodLabel_->setBuddy(recordingMethodComboBox_);

  ejectCdCheckBox_ = Named(new QCheckBox(ToQString(kEjectCdCaption), this), "EjectCDCheckBox");
  enableSoftwareCacheCheckBox_ = Named(new QCheckBox(ToQString(kEnableSoftwareCacheCaption), this),
                                       "EnableSoftwareCacheCheckBox");
  testBurnCheckBox_ = Named(new QCheckBox(ToQString(kTestBurnCaption), this), "TestBurnCheckBox");
  debugCheckBox_ = Named(new QCheckBox(ToQString(kDebugCaption), this), "DebugCheckBox");
  debugCheckBox_->setToolTip(ToQString(kDebugTip));
  verifyCheckBox_ = Named(new QCheckBox(ToQString(kVerifyAfterBurningCaption), this),
                          "VerifyAfterBurningCheckBox");
  allowOverburningCheckBox_ =
      Named(new QCheckBox(ToQString(kAllowOverburningCaption), this), "AllowOverburningCheckBox");
  // Created without a parent: addLayout below hands it to the dialog's layout, which owns it from
  // then on.
  auto* options = new QHBoxLayout;
  for (QCheckBox* box :
       {ejectCdCheckBox_, enableSoftwareCacheCheckBox_, testBurnCheckBox_, debugCheckBox_}) {
    options->addWidget(box);
  }
  options->addStretch();
  // What concerns the disc itself: whether it may be filled past its length, and read back.
  auto* afterBurning = new QHBoxLayout;
  afterBurning->addWidget(allowOverburningCheckBox_);
  afterBurning->addWidget(verifyCheckBox_);
  afterBurning->addStretch();

  okButton_ = Named(new QPushButton(ToQString(kOkCaption), this), "OKButton");
  cancelButton_ = Named(new QPushButton(ToQString(kCancelCaption), this), "CancelButton");
  okButton_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);

  auto* whole = new QVBoxLayout(this);
  whole->addWidget(setupPanel_);
  whole->addLayout(options);
  whole->addLayout(afterBurning);
  whole->addLayout(buttons);
  // The window takes the size its layout asks for and the user cannot resize it, so it follows the
  // recorder list when longer lines widen it.
  whole->setSizeConstraint(QLayout::SetFixedSize);

  connect(recordersComboBox_, &QComboBox::currentIndexChanged, this,
          &DriveSelectorDialog::RecordersComboBoxChange);
  connect(okButton_, &QPushButton::clicked, this, &DriveSelectorDialog::OKButtonClick);
  connect(cancelButton_, &QPushButton::clicked, this, &DriveSelectorDialog::CancelButtonClick);
  // Closed as the recording starts, or by Cancel (a start under way then ends without one).
  setup_.OnClose = [this] {
    // A recording that runs but is still being started counts as not started, so closing at that
    // moment gives Rejected, the same as with no recording.
    const bool started = setup_.RecordingRuns() && !setup_.RecordingStarts();
    // This calls done() and not reject(), because reject() is overridden to run the setup's cancel
    // handler and would not close the dialog.
    done(started ? QDialog::Accepted : QDialog::Rejected);
  };

  // FormCreate comes before LoadControls, so that the widgets first show what it left in the
  // setup.
  setup_.FormCreate();
  LoadControls();
  KeepPlacement(*this);
  InstallWindowKeys(*this);
}

DriveSelectorDialog::~DriveSelectorDialog() {
  // The handler captures this dialog and the setup lives longer, so a later call would reach a
  // destroyed object.
  setup_.OnClose = nullptr;
}

// Copies all nine values, not just the one that changed. An empty list gives the index -1, which
// is stored as it is.
void DriveSelectorDialog::StoreControls() {
  setup_.RecorderIndex = recordersComboBox_->currentIndex();
  setup_.SpeedIndex = speedComboBox_->currentIndex();
  setup_.MethodIndex = recordingMethodComboBox_->currentIndex();
  setup_.EjectCD = ejectCdCheckBox_->isChecked();
  setup_.EnableSoftwareCache = enableSoftwareCacheCheckBox_->isChecked();
  setup_.TestBurn = testBurnCheckBox_->isChecked();
  setup_.Debug = debugCheckBox_->isChecked();
  setup_.VerifyAfterBurning = verifyCheckBox_->isChecked();
  setup_.AllowOverburning = allowOverburningCheckBox_->isChecked();
}

// Rebuilds the lists from nothing and then selects by index. The order matters: an index set
// before its items exist would select nothing.
void DriveSelectorDialog::LoadControls() {
  loading_ = true;
  // Clearing the list and adding its first item both move the current index. If that reached
  // RecordersComboBoxChange, half-filled widgets would be stored over the setup; loading_ stops
  // the same re-entry there.
  const QSignalBlocker recorders(recordersComboBox_);
  recordersComboBox_->clear();
  for (const std::string& item : setup_.RecorderItems) {
    recordersComboBox_->addItem(QString::fromStdString(item));
  }
  recordersComboBox_->setCurrentIndex(setup_.RecorderIndex);
  speedComboBox_->clear();
  for (const TSpeedEntry& speed : setup_.SpeedItems) {
    // The speed goes along as item data, but StoreControls hands back the index alone.
    speedComboBox_->addItem(QString::fromStdString(speed.text), speed.kbPerSecond);
  }
  speedComboBox_->setCurrentIndex(setup_.SpeedIndex);
  recordingMethodComboBox_->clear();
  for (const RecordingMethod method : setup_.MethodItems) {
    recordingMethodComboBox_->addItem(ToQString(RecordingMethodText(method)));
  }
  recordingMethodComboBox_->setCurrentIndex(setup_.MethodIndex);
  ejectCdCheckBox_->setChecked(setup_.EjectCD);
  enableSoftwareCacheCheckBox_->setChecked(setup_.EnableSoftwareCache);
  testBurnCheckBox_->setChecked(setup_.TestBurn);
  debugCheckBox_->setChecked(setup_.Debug);
  verifyCheckBox_->setChecked(setup_.VerifyAfterBurning);
  allowOverburningCheckBox_->setChecked(setup_.AllowOverburning);
  loading_ = false;
}

void DriveSelectorDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shown again after being minimised is not a new showing.
  if (event->spontaneous()) return;
  // Takes in what the widgets hold before FormShow works on the setup. A field changed directly in
  // the setup since the last LoadControls is overwritten here.
  StoreControls();
  setup_.FormShow();
  LoadControls();
}

// The index argument is not needed, since StoreControls reads it from the combo box. LoadControls
// afterwards shows the speeds and methods the setup now lists.
void DriveSelectorDialog::RecordersComboBoxChange(int /*index*/) {
  if (loading_) return;
  StoreControls();
  setup_.RecordersComboBoxChange();
  LoadControls();
}

// The handler's result is dropped: the dialog stays open until the setup calls OnClose.
void DriveSelectorDialog::OKButtonClick() {
  StoreControls();
  (void)setup_.OKButtonClick();
}

// Qt calls this for Escape and for the close button. The base method is left out on purpose, so
// the dialog stays up until the setup has handled the cancel and calls OnClose.
void DriveSelectorDialog::reject() {
  CancelButtonClick();
}

// Nothing is stored first, so edits made since the last StoreControls do not reach the setup.
void DriveSelectorDialog::CancelButtonClick() {
  setup_.CancelButtonClick();
}

}  // namespace kl
