// The "Drive Selector" dialog: the widgets of the recording setup. Its state lives in the
// TDriveSelectorForm it shows; the widgets are copied into the form before each handler runs
// and read back after it, so that OK starts the recording with what the widgets show.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace kl {

class TDriveSelectorForm;

class DriveSelectorDialog : public QDialog {
  Q_OBJECT

 public:
  // Runs the form's FormCreate (its box about a missing recorder shows once, here). The form
  // must outlive the dialog.
  explicit DriveSelectorDialog(TDriveSelectorForm& form, QWidget* parent = nullptr);
  ~DriveSelectorDialog() override;

  TDriveSelectorForm& Form() { return form_; }

  QFrame* Panel1 = nullptr;
  QLabel* DeviceLabel = nullptr;
  QComboBox* RecordersComboBox = nullptr;
  QLabel* SpeedLabel = nullptr;
  QComboBox* SpeedComboBox = nullptr;
  QLabel* RecordingMethodLabel = nullptr;
  QComboBox* RecordingMethodComboBox = nullptr;
  QCheckBox* EjectCDCheckBox = nullptr;
  QCheckBox* EnableSoftwareCacheCheckBox = nullptr;
  QCheckBox* TestBurnCheckBox = nullptr;
  QCheckBox* DebugCheckBox = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

 public slots:
  void RecordersComboBoxChange(int index);
  void OKButtonClick();
  void CancelButtonClick();
  // Escape and the title bar's close button are Cancel.
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Widgets → form, and form → widgets.
  void StoreControls();
  void LoadControls();

  TDriveSelectorForm& form_;
  // What the form's close means: it closes the dialog both after a started burn and on Cancel.
  int closeResult_ = QDialog::Rejected;
  bool loading_ = false;
};

}  // namespace kl
