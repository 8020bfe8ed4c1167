// The CD Explorer's "Track Browser" window over a disc in the emulated drive: it opens at the
// chosen row's track, "Change Track" moves to another, the sector controls, and the Explorer's
// hook that opens the browser beside its window.
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "browser/browser_texts.h"
#include "browser/sector_browser.h"
#include "browser/ui/sector_browser_controls.h"
#include "browser/ui/track_browser_window.h"
#include "formats/calculations.h"
#include "scsi/drive_data.h"
#include "support/fake_clock.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "support/ui/screenshot.h"
#include "vdrive/disc_image.h"
#include "vdrive/emulated_adapter.h"

using namespace kl;

namespace {

// A one-track Mode 1 disc of 40 blocks in the emulated drive, each block's user data filled
// with its own LBA so that the dump tells which block it shows.
struct DiscInDrive {
  test::TempDir dir;
  ScriptedUiServices ui;
  FakeClock clock;
  std::unique_ptr<ScsiTransport> drive;
  TDriveData driveData;

  DiscInDrive() {
    std::vector<uint8_t> iso(40 * kMode1UserSize);
    for (size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<uint8_t>(i / kMode1UserSize);
    test::WriteFile(dir / "data.iso", iso);
    vdrive::PressResult pressed;
    std::string error;
    if (vdrive::PressImage(dir / "disc", dir / "data.iso", ui, pressed, error))
      qFatal("%s", error.c_str());
    drive = MakeEmulatedAdapter({dir / "disc"}, &error);
    if (!drive) qFatal("%s", error.c_str());
  }
  ScsiContext Scsi() { return {*drive, clock}; }
};

// Rows as the Explorer would hand them; the browser needs only their start to be on the disc.
const std::vector<TrackBrowserEntry> kEntries = {{"Mode1", 0}, {"Mode1", 10}, {"Mode1", 30}};

QString Dump(const TrackBrowserWindow& window) {
  return test::Find<QPlainTextEdit>(window, "RichEdit")->toPlainText();
}

}  // namespace

class TrackBrowserWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Opens at the chosen row's start with that row selected; "Change Track" moves to another
  // row's start, also back to the shown row's start after Inc.
  void OpensAtTheRowAndChangesTrack() {
    DiscInDrive disc;
    TrackBrowserWindow window(disc.ui, disc.Scsi(), disc.driveData, kEntries, 2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const test::SectorBrowserControls c(window);
    QCOMPARE(window.windowTitle(), QString::fromUtf8(kBrowserCaption.data()));
    QCOMPARE(test::Find<QLabel>(window, "ChangeTrackLabel")->text(), QString("Change Track"));
    QCOMPARE(test::Find<QComboBox>(window, "ChangeTrackComboBox")->count(), 3);
    QCOMPARE(test::Find<QComboBox>(window, "ChangeTrackComboBox")->itemText(1),
             QString("Track 02: Mode1 10"));
    QCOMPARE(test::Find<QComboBox>(window, "ChangeTrackComboBox")->currentIndex(), 2);
    QCOMPARE(c.sector->text(), QString("30"));
    QCOMPARE(c.mode->currentText(), QString("M1"));
    QVERIFY(test::EqualAdvances(c.dump->font()));
    // The block's own header (00:02:30) and user data.
    QVERIFY2(Dump(window).contains("Header\n(0012)  00 02 30 01"), qPrintable(Dump(window)));
    QVERIFY(Dump(window).contains("Data\n(0016)  1E 1E 1E"));

    test::Find<QComboBox>(window, "ChangeTrackComboBox")->setFocus();
    QTest::keyClick(test::Find<QComboBox>(window, "ChangeTrackComboBox"), Qt::Key_Up);
    QCOMPARE(window.Browser().Sector(), 10);
    QCOMPARE(c.sector->text(), QString("10"));
    QVERIFY(Dump(window).contains("(0012)  00 02 10 01"));

    QTest::mouseClick(c.inc, Qt::LeftButton);
    QCOMPARE(c.sector->text(), QString("11"));
    QCOMPARE(test::Find<QComboBox>(window, "ChangeTrackComboBox")->currentIndex(), 1);
    emit test::Find<QComboBox>(window, "ChangeTrackComboBox")->activated(1);
    QCOMPARE(c.sector->text(), QString("10"));
    QVERIFY(disc.ui.BoxTexts().empty());

    test::SaveScreenshot(window, "track_browser_disc.png");
  }

  // Whole blocks with their sub-channel, so "Sub Q Channel" can be ticked and shows the Q the
  // drive recorded for the block; Inc, Dec, Enter, a text that is not a number, a block past
  // the disc.
  void SectorControlsAndSubChannel() {
    DiscInDrive disc;
    TrackBrowserWindow window(disc.ui, disc.Scsi(), disc.driveData, kEntries);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const test::SectorBrowserControls c(window);
    QCOMPARE(c.sector->text(), QString("0"));
    QVERIFY(c.subQ->isEnabled());
    QTest::mouseClick(c.inc, Qt::LeftButton);
    QTest::mouseClick(c.inc, Qt::LeftButton);
    QTest::mouseClick(c.dec, Qt::LeftButton);
    QCOMPARE(window.Browser().Sector(), 1);
    QTest::mouseClick(c.subQ, Qt::LeftButton);
    QVERIFY2(Dump(window).startsWith("Sub Q Channel\n41 01 01 [00 00 01] 00 [00 02 01] "),
             qPrintable(Dump(window)));
    QVERIFY(Dump(window).contains("\n(2352)  "));

    c.sector->selectAll();
    QTest::keyClicks(c.sector, "25");
    QTest::keyClick(c.sector, Qt::Key_Return);
    QCOMPARE(window.Browser().Sector(), 25);
    QVERIFY(Dump(window).contains("[00 00 25] 00 [00 02 25] "));
    QVERIFY(window.isVisible());

    c.sector->setText("1x");
    QTest::keyClick(c.sector, Qt::Key_Return);
    QCOMPARE(disc.ui.BoxTexts(), std::vector<std::string>{NotASectorNumber("1x")});
    QCOMPARE(window.Browser().Sector(), 25);
    QVERIFY(window.isVisible());

    c.sector->setText("5000");
    QTest::mouseClick(c.refresh, Qt::LeftButton);
    QCOMPARE(disc.ui.BoxTexts().size(), size_t{2});
    QVERIFY(Dump(window).startsWith("Error - Unable to read LBA 5000: "));
  }

  // The Explorer's double click: a browser beside the Explorer at the row, not modal; a second
  // double click replaces it instead of opening another window on the same drive.
  void OpenTrackBrowserBesideTheOwner() {
    DiscInDrive disc;
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QPointer<TrackBrowserWindow> first =
        OpenTrackBrowser(disc.ui, disc.Scsi(), disc.driveData, kEntries, 1, &owner);
    QVERIFY(first != nullptr);
    QVERIFY(first->isVisible() && !first->isModal() && owner.isVisible());
    QCOMPARE(test::Find<QLineEdit>(*first, "CurrentSectorEdit")->text(), QString("10"));
    TrackBrowserWindow* second =
        OpenTrackBrowser(disc.ui, disc.Scsi(), disc.driveData, kEntries, 0, &owner);
    QTRY_VERIFY(first.isNull());
    QCOMPARE(owner.findChildren<TrackBrowserWindow*>().size(), qsizetype{1});
    QCOMPARE(test::Find<QComboBox>(*second, "ChangeTrackComboBox")->currentIndex(), 0);
    second->close();
    QTRY_COMPARE(owner.findChildren<TrackBrowserWindow*>().size(), qsizetype{0});
  }
};

QTEST_MAIN(TrackBrowserWindowTest)
#include "track_browser_window_uitest.moc"
