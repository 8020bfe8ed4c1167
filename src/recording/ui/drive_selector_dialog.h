// The "Drive Selector" dialog: the widgets of the recording setup. Its state lives in the
// RecordingSetup it shows; the widgets are copied into the setup before each handler runs
// and read back after it, so that OK starts the recording with what the widgets show.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace kl {

class RecordingSetup;

class DriveSelectorDialog : public QDialog {
  Q_OBJECT

 public:
  // Runs the setup's FormCreate (its box about a missing recorder shows once, here). The setup
  // must outlive the dialog.
  explicit DriveSelectorDialog(RecordingSetup& setup, QWidget* parent = nullptr);
  ~DriveSelectorDialog() override;

  RecordingSetup& Setup() { return setup_; }

 public slots:
  void RecordersComboBoxChange(int index);
  void OKButtonClick();
  void CancelButtonClick();
  // Escape and the title bar's close button are Cancel.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Widgets → setup, and setup → widgets.
  void StoreControls();
  void LoadControls();

  RecordingSetup& setup_;
  bool loading_ = false;

  QFrame* setupPanel_ = nullptr;
  QLabel* deviceLabel_ = nullptr;
  QComboBox* recordersComboBox_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  QComboBox* speedComboBox_ = nullptr;
  QLabel* recordingMethodLabel_ = nullptr;
  QComboBox* recordingMethodComboBox_ = nullptr;
  QCheckBox* ejectCdCheckBox_ = nullptr;
  QCheckBox* enableSoftwareCacheCheckBox_ = nullptr;
  QCheckBox* testBurnCheckBox_ = nullptr;
  QCheckBox* debugCheckBox_ = nullptr;
  QCheckBox* verifyCheckBox_ = nullptr;
  QCheckBox* allowOverburningCheckBox_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
};

}  // namespace kl
