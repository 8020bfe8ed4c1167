/*
 * Shows the drives of a list that the caller owns, with two tables for the chosen drive. The
 * tables are built once with "Nil" values, and afterwards only their value column is rewritten.
 * Showing the window, choosing another drive and a changed drive list while it is visible all lead
 * to ShowReaderInquiry, which reads the drive record and passes on to ShowCapabilities when the
 * capabilities were read.
 */
#include "devinfo/ui/device_information_window.h"

#include <algorithm>

#include <QHeaderView>
#include <QSignalBlocker>

#include "platform/ui/qt_text.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"

namespace kl {

namespace {

// Creates an item for both cells of each row. SetValues relies on that, since it uses the item of
// the value column without testing it for null.
QTableWidget* MakeList(QWidget* parent, const char* name, const QRect& place,
                       const QStringList& columns, const std::vector<DeviceInfoRow>& rows) {
  auto* list = new QTableWidget(static_cast<int>(rows.size()), 2, parent);
  list->setObjectName(name);
  list->setGeometry(place);
  list->setHorizontalHeaderLabels(columns);
  // Small enough that the five inquiry rows fit their list whole, without scrolling.
  QFont font = list->font();
  font.setPixelSize(11);
  list->setFont(font);
  list->horizontalHeader()->setFont(font);
  // The header's 17 pixels and five rows of 14 make 87, which fits the 93 pixels given to the
  // inquiry list.
  list->horizontalHeader()->setFixedHeight(17);
  list->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // The value column takes what the 150 pixels of the caption column leave, so no horizontal
  // scroll bar is needed.
  list->horizontalHeader()->setStretchLastSection(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setColumnWidth(0, 150);
  list->verticalHeader()->hide();
  // The minimum is lowered as well, because the one Qt takes from the style and font can be larger
  // than 14 pixels.
  list->verticalHeader()->setMinimumSectionSize(14);
  list->verticalHeader()->setDefaultSectionSize(14);
  list->setShowGrid(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    auto* caption = new QTableWidgetItem(ToQString(rows[row].caption));
    caption->setToolTip(caption->text());
    list->setItem(row, 0, caption);
    list->setItem(row, 1, new QTableWidgetItem(ToQString(rows[row].value)));
  }
  return list;
}

// Stops at the shorter of the rows and the table, and leaves the captions as they were made.
void SetValues(QTableWidget* list, const std::vector<DeviceInfoRow>& rows) {
  for (int row = 0; row < static_cast<int>(rows.size()) && row < list->rowCount(); ++row) {
    list->item(row, 1)->setText(ToQString(rows[row].value));
  }
}

}  // namespace

// The window has a fixed size, so its flags name the minimize and close buttons but no maximize
// button.
DeviceInformationWindow::DeviceInformationWindow(const TDriveList& drives, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      drives_(drives) {
  setObjectName("DeviceInformationForm");
  setWindowTitle("Device Information");
  setFixedSize(kClientWidth, kClientHeight);

  deviceGroup_ = new QGroupBox("Device", this);
  deviceGroup_->setObjectName("DeviceGroupBox");
  deviceGroup_->setGeometry(10, 10, 304, 47);
  deviceComboBox_ = new QComboBox(deviceGroup_);
  deviceComboBox_->setObjectName("DeviceComboBox");
  deviceComboBox_->setGeometry(10, 18, 287, 23);
  deviceComboBox_->setEditable(false);

  // An empty drive record serves only to get the captions; its values are replaced by "Nil" until
  // a drive is shown.
  std::vector<DeviceInfoRow> inquiry = InquiryRows(TDriveData{});
  for (DeviceInfoRow& row : inquiry) row.value = kNilValue;
  inquiryTable_ =
      MakeList(this, "InquiryListView", {10, 64, 304, 93}, {"Device Inquiry", "Value"}, inquiry);

  capabilitiesGroup_ = new QGroupBox("CD Capabilities Page", this);
  capabilitiesGroup_->setObjectName("CDCapabilitiesGroupBox");
  capabilitiesGroup_->setGeometry(10, 164, 304, 210);
  capabilitiesTable_ = MakeList(capabilitiesGroup_, "CDCapabilitiesListView", {10, 18, 284, 184},
                                {"Capability", "Status"}, EmptyCapabilityRows());

  // FormCreate
  for (const TDriveListEntry& entry : drives_) {
    deviceComboBox_->addItem(ToQString(entry.text));
    // A long name (the built-in virtual drive's) may not fit the box.
    deviceComboBox_->setItemData(deviceComboBox_->count() - 1, ToQString(entry.text),
                                 Qt::ToolTipRole);
  }
  if (!drives_.empty()) deviceComboBox_->setCurrentIndex(0);
  // Connected after the list is filled, so that filling it does not start a reading. The first one
  // comes with showEvent.
  connect(deviceComboBox_, &QComboBox::currentIndexChanged, this,
          &DeviceInformationWindow::DeviceComboBoxChange);

  KeepPlacement(*this);
  InstallWindowKeys(*this);
}

void DeviceInformationWindow::SetVirtualDiscAction(std::string_view caption,
                                                   std::function<void(QWidget* owner)> open) {
  // A later call replaces the action but leaves the existing button and its caption. The click
  // handler reads the member when it runs, so it calls the newest action.
  openVirtualDisc_ = std::move(open);
  if (virtualDiscButton_) return;
  constexpr int kButtonHeight = 25;
  virtualDiscButton_ = Named(new QPushButton(ToQString(caption), this), "VirtualDiscButton");
  virtualDiscButton_->setGeometry(10, kClientHeight, 304, kButtonHeight);
  // The button starts where the client area ended, at 387, so the window grows to 387 + 25 + 8 =
  // 420 pixels.
  setFixedSize(kClientWidth, kClientHeight + kButtonHeight + 8);
  connect(virtualDiscButton_, &QPushButton::clicked, this, [this] {
    if (openVirtualDisc_) openVirtualDisc_(this);
  });
}

void DeviceInformationWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ShowReaderInquiry();
}

void DeviceInformationWindow::DeviceComboBoxChange() {
  ShowReaderInquiry();
}

void DeviceInformationWindow::DrivesChanged() {
  // The drive is remembered by its text, since its index may differ in the new list.
  const QString shown = deviceComboBox_->currentText();
  {
    // Clearing and refilling change the current index several times; blocked signals keep each
    // change from redrawing the tables.
    const QSignalBlocker blocker(deviceComboBox_);
    deviceComboBox_->clear();
    for (const TDriveListEntry& entry : drives_) deviceComboBox_->addItem(ToQString(entry.text));
    // findText gives -1 for a drive that is gone, and max turns that into the first entry.
    deviceComboBox_->setCurrentIndex(std::max(0, deviceComboBox_->findText(shown)));
  }
  // A hidden window needs no update here, because showEvent reads the drive again.
  if (isVisible()) ShowReaderInquiry();
}

void DeviceInformationWindow::ShowReaderInquiry() {
  const int index = deviceComboBox_->currentIndex();
  // With no selection, an index beyond the list or an entry without drive data, the tables keep
  // what they show.
  if (index < 0 || index >= static_cast<int>(drives_.size()) || !drives_[index].drive) return;
  const TDriveData& drive = *drives_[index].drive;
  SetValues(inquiryTable_, InquiryRows(drive));
  // Without a capabilities page the table is greyed out and its texts stay as they were.
  capabilitiesTable_->setEnabled(drive.CapabilitiesRead);
  if (drive.CapabilitiesRead) ShowCapabilities(drive);
}

void DeviceInformationWindow::ShowCapabilities(const TDriveData& drive) {
  const TDriveData copy = drive;
  std::vector<DeviceInfoRow> rows;
  rows.reserve(static_cast<size_t>(capabilitiesTable_->rowCount()));
  // The rows are read back from the table because FillCapabilityRows needs the former loading
  // mechanism text. The table was built from EmptyCapabilityRows, so the count matches and the
  // rows are not made anew.
  for (int row = 0; row < capabilitiesTable_->rowCount(); ++row) {
    rows.push_back({capabilitiesTable_->item(row, 0)->text().toStdString(),
                    capabilitiesTable_->item(row, 1)->text().toStdString()});
  }
  // A loading mechanism without a name keeps the row's former text.
  FillCapabilityRows(copy, rows);
  SetValues(capabilitiesTable_, rows);
}

}  // namespace kl
