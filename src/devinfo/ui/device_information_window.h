// The device information window: one drive of the list, its inquiry rows and the fields of its
// CD capabilities page, all from what the start-up scan found. It sends no command.
#pragma once

#include <functional>
#include <string_view>

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include "devinfo/device_info_rows.h"
#include "scsi/drive_data.h"

namespace kl {

class DeviceInformationWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 324;
  static constexpr int kClientHeight = 387;

  // `drives` must outlive the window.
  explicit DeviceInformationWindow(const TDriveList& drives, QWidget* parent = nullptr);

  // Adds a button of that caption under the lists that calls `open` (the program's Virtual Disc
  // window), for a program with virtual drives.
  void SetVirtualDiscAction(std::string_view caption, std::function<void(QWidget* owner)> open);

 public slots:
  void DeviceComboBoxChange();
  // The drive list was made again (drives came or went): the list shows it, the drive shown
  // stays where it is still there.
  void DrivesChanged();
  void ShowReaderInquiry();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowCapabilities(const TDriveData& drive);
  const TDriveList& drives_;

  QGroupBox* deviceGroup_ = nullptr;
  QComboBox* deviceComboBox_ = nullptr;
  QTableWidget* inquiryTable_ = nullptr;
  QGroupBox* capabilitiesGroup_ = nullptr;
  QTableWidget* capabilitiesTable_ = nullptr;
  QPushButton* virtualDiscButton_ = nullptr;
  std::function<void(QWidget* owner)> openVirtualDisc_;
};

}  // namespace kl
