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

using namespace kl;

namespace {

struct Rig {
  QtUiThread ui;
  StatusWindow window;
  TStatusPage page{ui, window, "Kestralune"};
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
    QCOMPARE(w.size(), QSize(320, 248));
    QCOMPARE(w.windowTitle(), QString("Kestralune - Status"));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w.TrackProgressBar->geometry(), QRect(10, 30, 300, 10));
    QCOMPARE(w.TotalProgressBar->geometry(), QRect(10, 70, 300, 10));
    QCOMPARE(w.CancelBtn->geometry(), w.OKButton->geometry());

    rig.Start(false);
    QVERIFY(!w.BufferProgressBar->isVisible());
    QVERIFY(!w.WriteCacheText->isVisible());
    QCOMPARE(w.Debug->geometry(), QRect(10, 90, 300, 120));
    QCOMPARE(w.Operation->text(), QString("[Burning]"));
    QVERIFY(!rig.starter.isVisible());
    rig.page.AllowClose();
    QTRY_VERIFY(w.OKButton->isVisible());
    QTest::mouseClick(w.OKButton, Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QVERIFY(rig.starter.isVisible());

    // The next operation with the cache shows the bar again.
    rig.Start(true);
    QVERIFY(w.BufferProgressBar->isVisible());
    QCOMPARE(w.BufferProgressBar->geometry(), QRect(10, 110, 300, 10));
    QCOMPARE(w.Debug->geometry(), QRect(10, 130, 300, 80));
  }

  void CloseRefusedUntilAllowedThenTitleRestored() {
    Rig rig;
    StatusWindow& w = rig.window;
    rig.Start(true);
    QVERIFY(w.CancelBtn->isVisible());
    QVERIFY(!w.OKButton->isVisible());
    // A worker reports progress and log lines while the user copies the log.
    std::thread worker([&] {
      rig.page.Log("Thread1: writing track 1");
      rig.page.ShowProgress(50, 100, 25, 100, kTitleBurn);
    });
    QTRY_COMPARE(w.TotalProgressBar->value(), 25);
    worker.join();
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString("Burn [25%]"));
    // tools/screenshots.sh collects the windows of the tests that name a folder.
    test::SaveScreenshot(w, "status-window.png");
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString("Thread1: writing track 1"));

    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QTest::mouseClick(w.CancelBtn, Qt::LeftButton);
    QVERIFY(rig.page.CancelRequested());
    QVERIFY(!w.CancelBtn->isEnabled());
    QVERIFY(!w.close());

    rig.page.AllowClose();
    QTRY_VERIFY(w.OKButton->isVisible());
    QVERIFY(!w.CancelBtn->isVisible());
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
    QCOMPARE(QGuiApplication::applicationDisplayName(), QString("Kestralune"));
    QVERIFY(rig.starter.isVisible());
    QVERIFY(!w.ScreenSaverInhibited());

    // Shown again: the log and bars are empty, Cancel is back and enabled.
    rig.Start(true);
    QVERIFY(w.Debug->toPlainText().isEmpty());
    QCOMPARE(w.TotalProgressBar->value(), 0);
    QVERIFY(w.CancelBtn->isVisible());
    QVERIFY(w.CancelBtn->isEnabled());
    QVERIFY(!rig.page.CancelRequested());
  }
};

QTEST_MAIN(StatusWindowTest)
#include "status_window_uitest.moc"
