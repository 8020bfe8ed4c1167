// The status window over the status model: it follows the page's Show and AllowClose, refuses
// to close while an operation runs, and lays itself out with and without the write cache bar.
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "platform/ui/qt_ui_thread.h"
#include "status/status_page.h"
#include "status/ui/status_window.h"
#include "support/ui/screenshot.h"
#include "support/ui/status_controls.h"

using namespace kl;

namespace {

struct Rig {
  QtUiThread ui;
  StatusWindow window;
  TStatusPage page{ui, window, std::string(kStatusWindowCaption)};
  QWidget starter;
  Rig() {
    window.SetPage(&page);
    page.SetHiddenForm([this](bool visible) { starter.setVisible(visible); });
    starter.show();
  }
  void Start(bool withCache) {
    page.SetOperation("[Burning]");
    page.HideWriteCache = !withCache;
    page.Show();
    QTRY_VERIFY(window.isVisible());
  }
};

}  // namespace

class StatusWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void Layouts() {
    Rig rig;
    StatusWindow& w = rig.window;
    const test::StatusControls c(w);
    auto* trackBar = test::Find<QProgressBar>(w, "TrackProgressBar");
    auto* totalBar = test::Find<QProgressBar>(w, "TotalProgressBar");
    auto* bufferBar = test::Find<QProgressBar>(w, "BufferProgressBar");
    QVERIFY(w.width() >= 320 && w.height() >= 248);
    QCOMPARE(w.minimumSize(), QSize(320, 248));
    QCOMPARE(w.windowTitle(), QString("Kestralune - Status"));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);

    rig.Start(false);
    // The bars across the window inside its margins, one under the other.
    QCOMPARE(trackBar->geometry(), QRect(10, trackBar->y(), w.width() - 20, 10));
    QCOMPARE(totalBar->geometry(), QRect(10, totalBar->y(), w.width() - 20, 10));
    QVERIFY(totalBar->y() > trackBar->y() + 10);
    QVERIFY(!bufferBar->isVisible());
    QVERIFY(!test::Find<QLabel>(w, "WriteCacheText")->isVisible());
    // Without the cache the log starts under the total bar.
    QVERIFY(c.log->y() > totalBar->y() && c.log->y() < totalBar->y() + 30);
    QCOMPARE(c.operation->text(), QString("[Burning]"));
    QVERIFY(!rig.starter.isVisible());
    rig.page.AllowClose();
    QTRY_VERIFY(c.ok->isVisible());
    QTest::mouseClick(c.ok, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QVERIFY(rig.starter.isVisible());

    // The next operation with the cache shows the bar again.
    rig.Start(true);
    QVERIFY(bufferBar->isVisible());
    QTRY_VERIFY(c.log->y() > bufferBar->y());
    QCOMPARE(bufferBar->width(), w.width() - 20);
  }

  void CloseRefusedUntilAllowedThenTitleRestored() {
    Rig rig;
    StatusWindow& w = rig.window;
    const test::StatusControls c(w);
    auto* totalBar = test::Find<QProgressBar>(w, "TotalProgressBar");
    rig.Start(true);
    QVERIFY(c.cancel->isVisible());
    QVERIFY(!c.ok->isVisible());
    // A worker reports progress and log lines while the user copies the log.
    std::thread worker([&] {
      rig.page.Log("Thread1: writing track 1");
      rig.page.ShowProgress(50, 100, 25, 100, kTitleBurn);
    });
    QTRY_COMPARE(totalBar->value(), 25);
    worker.join();
    // The percentage is the status window's title alone: the application's name, which every
    // other window's title shows, does not change.
    const QString appName = QGuiApplication::applicationDisplayName();
    QCOMPARE(w.windowTitle(), QString("Burn [25%]"));
    QVERIFY(!appName.contains('%'));
    // tools/screenshots.sh collects the windows of the tests that name a folder.
    test::SaveScreenshot(w, "status-window.png");
    QTest::mouseClick(c.copy, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString("Thread1: writing track 1"));

    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QTest::mouseClick(c.cancel, Qt::LeftButton);
    QVERIFY(rig.page.CancelRequested());
    QVERIFY(!c.cancel->isEnabled());
    QVERIFY(!w.close());

    rig.page.AllowClose();
    QTRY_VERIFY(c.ok->isVisible());
    QVERIFY(!c.cancel->isVisible());
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(w.windowTitle(), QString("Kestralune - Status"));
    QCOMPARE(QGuiApplication::applicationDisplayName(), appName);
    QVERIFY(rig.starter.isVisible());
    QVERIFY(!w.ScreenSaverInhibited());

    // Shown again: the log and bars are empty, Cancel is back and enabled.
    rig.Start(true);
    QVERIFY(c.log->toPlainText().isEmpty());
    QCOMPARE(totalBar->value(), 0);
    QVERIFY(c.cancel->isVisible());
    QVERIFY(c.cancel->isEnabled());
    QVERIFY(!rig.page.CancelRequested());
  }
};

QTEST_MAIN(StatusWindowTest)
#include "status_window_uitest.moc"
