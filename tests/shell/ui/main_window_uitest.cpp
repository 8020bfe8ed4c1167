/*
 * Drives the main window through real Qt events: its fixed size, the place and labels of its
 * buttons, and what clicks do. Each test builds and shows its own window, so no state passes
 * between them. Most run without an event loop of their own, but the Exit test enters the
 * application's loop, because the return of that loop is what it checks.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "shell/ui/main_window.h"
#include "support/scripted_ui_services.h"
#include "support/ui/find_widget.h"

using kl::MainWindow;

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void CaptionAndClientArea() {
    MainWindow form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.objectName(), QString("Form1"));
    QCOMPARE(form.windowTitle(), QString("Kestralune V1.02"));
    QCOMPARE(form.size(), QSize(395, 245));
    QCOMPARE(form.minimumSize(), QSize(395, 245));
    QCOMPARE(form.maximumSize(), QSize(395, 245));
    form.resize(500, 400);
    // Minimum and maximum size are equal, so Qt clamps the request for 500 x 400 back to the fixed
    // size.
    QCOMPARE(form.size(), QSize(395, 245));
    QVERIFY(!form.CommandLineDone);

    auto* skin = form.findChild<QLabel*>("SkinImage");
    QVERIFY(skin);
    QCOMPARE(skin->geometry(), QRect(0, 0, 395, 245));
    QVERIFY(!skin->pixmap().isNull());
  }

  // Qt Test calls this first and then runs ButtonGeometry once per row; the column names must
  // match the QFETCH names there.
  void ButtonGeometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("label");
    // Five tool buttons of 75 pixels start at x = 10 and end at 10 + 5 * 75 = 385. Exit lies
    // directly below them at y = 135 + 75 = 210 and is as wide as the row, 375.
    QTest::newRow("VisualCueBtn") << "VisualCueBtn" << QRect(10, 135, 75, 75) << "Visual Cue";
    QTest::newRow("FileSystemBuilderBtn")
        << "FileSystemBuilderBtn" << QRect(85, 135, 75, 75) << "File System Builder";
    QTest::newRow("CDExplorerBtn") << "CDExplorerBtn" << QRect(160, 135, 75, 75) << "CD Explorer";
    QTest::newRow("DeviceInfoBtn")
        << "DeviceInfoBtn" << QRect(235, 135, 75, 75) << "Device Information";
    QTest::newRow("AboutBtn") << "AboutBtn" << QRect(310, 135, 75, 75) << "About";
    QTest::newRow("ExitBtn") << "ExitBtn" << QRect(10, 210, 375, 25) << "Exit";
  }

  void ButtonGeometry() {
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, label);
    MainWindow form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* button = form.findChild<QAbstractButton*>(name);
    QVERIFY(button);
    // geometry() is relative to the parent, so the rectangles hold only for direct children of the
    // window.
    QCOMPARE(button->parentWidget(), &form);
    QCOMPARE(button->geometry(), place);
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());
    // No text is drawn over the picture, so the label must reach the user through the accessible
    // name and the tooltip.
    QVERIFY(button->text().isEmpty());
    QCOMPARE(button->accessibleName(), label);
    QCOMPARE(button->toolTip(), label);
  }

  // Buttons of windows that do not exist yet say so; above all they do not close the window.
  void ToolButtonsLeaveTheWindowOpen() {
    // Declared before the window because the window's services point to it, so it must be
    // destroyed later.
    kl::ScriptedUiServices ui;
    kl::ShellServices services;
    services.ui = &ui;
    MainWindow form(services);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const char* name :
         {"VisualCueBtn", "FileSystemBuilderBtn", "CDExplorerBtn", "DeviceInfoBtn", "AboutBtn"}) {
      QTest::mouseClick(form.findChild<QAbstractButton*>(name), Qt::LeftButton);
      QVERIFY2(form.isVisible(), name);
    }
  }

  // Runs the application's event loop as the program does: Exit must make it return.
  void ExitClosesTheWindowAndEndsTheProgram() {
    MainWindow form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QSignalSpy lastWindowClosed(qApp, &QGuiApplication::lastWindowClosed);
    // quit() also makes exec() return 0, so the result alone cannot tell a timeout from a proper
    // exit; this flag does.
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [&] {
      timedOut = true;
      QCoreApplication::quit();
    });
    watchdog.start(10000);
    // The click is queued to run inside exec(). Made earlier, it would close the window before
    // there was a loop to end.
    QTimer::singleShot(0, &form, [&] {
      QTest::mouseClick(kl::test::Find<QAbstractButton>(form, "ExitBtn"), Qt::LeftButton);
    });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!timedOut);
    QVERIFY(!form.isVisible());
    QCOMPARE(lastWindowClosed.count(), 1);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_uitest.moc"
