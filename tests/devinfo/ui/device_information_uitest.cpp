// The device information window over two drives: a recorder whose page was read and a reader
// whose page was not.
#include <QTest>

#include "devinfo/ui/device_information_window.h"
#include "support/ui/find_widget.h"
#include "support/ui/screenshot.h"

using namespace kl;

// Drives the real window through its child widgets, found by object name, so renaming a widget
// breaks the lookups here.
class DeviceInformationTest : public QObject {
  Q_OBJECT

 private slots:
  // Follows one window through three states: built but not shown, shown with the first drive, and
  // switched to the second.
  void SwitchingDrivesRefreshesBothLists() {
    auto recorder = std::make_shared<TDriveData>();
    recorder->VendorId = "KLVIRT";
    recorder->ProductId = "Recorder";
    recorder->ProductRevision = "1.0";
    recorder->CapabilitiesRead = true;
    recorder->IsRecorder = recorder->CanSAO = recorder->CanDAO = recorder->CanTAO = true;
    recorder->PageLength = 0x12;
    recorder->CDRWrite = true;
    auto reader = std::make_shared<TDriveData>();
    // The other fields keep their defaults, so a page length of "12h" seen later can only come
    // from the recorder.
    reader->VendorId = "OTHER";
    TDriveList drives{{"00:01 KLVIRT Recorder", recorder}, {"00:02 OTHER", reader}};

    DeviceInformationWindow form(drives);
    QCOMPARE(form.size(), QSize(324, 387));
    QCOMPARE(form.windowTitle(), QString("Device Information"));
    auto* devices = test::Find<QComboBox>(form, "DeviceComboBox");
    auto* inquiry = test::Find<QTableWidget>(form, "InquiryListView");
    auto* capabilities = test::Find<QTableWidget>(form, "CDCapabilitiesListView");
    QCOMPARE(devices->count(), 2);
    QCOMPARE(inquiry->rowCount(), 5);
    QCOMPARE(capabilities->rowCount(), 39);
    // Before the window is shown the rows exist but hold the placeholder; the first drive's values
    // are expected only after show().
    QCOMPARE(inquiry->item(0, 1)->text(), QString("Nil"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(inquiry->item(0, 0)->text(), QString("Vendor ID"));
    QCOMPARE(inquiry->item(0, 1)->text(), QString("KLVIRT"));
    QCOMPARE(inquiry->item(3, 1)->text(), QString("Available"));
    QCOMPARE(inquiry->item(4, 1)->text(), QString("SAO DAO TAO "));
    QCOMPARE(capabilities->item(0, 1)->text(), QString("12h"));
    QCOMPARE(capabilities->item(6, 0)->text(), QString("CD-R Write"));
    QCOMPARE(capabilities->item(6, 1)->text(), QString("Yes"));
    QVERIFY(capabilities->isEnabled());
    // tools/screenshots.sh collects the windows of the tests that name a folder.
    test::SaveScreenshot(form, "device-information.png");

    // The reader's page was not read: its list is disabled and keeps the recorder's rows.
    devices->setCurrentIndex(1);
    // The new texts are read straight after the index changes, so the refresh must happen within
    // that call and not wait for the event loop.
    QCOMPARE(inquiry->item(0, 1)->text(), QString("OTHER"));
    QCOMPARE(inquiry->item(3, 1)->text(), QString("Not Available"));
    QCOMPARE(inquiry->item(4, 1)->text(), QString("Not supported"));
    QVERIFY(!capabilities->isEnabled());
    QCOMPARE(capabilities->item(0, 1)->text(), QString("12h"));
  }
};

// Supplies main() with the Qt application object and runs the private slots. The .moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(DeviceInformationTest)
#include "device_information_uitest.moc"
