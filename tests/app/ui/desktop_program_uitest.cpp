// The desktop program as main() puts it together, for what belongs to the whole program: its
// start (the drive scan's boxes before any window, the windows in their order, the main
// window's tool buttons) and the file named on the command line.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/desktop_program.h"
#include "devinfo/ui/device_information_window.h"
#include "explorer/ui/cd_explorer_window.h"
#include "isobuilder/ui/file_system_builder_window.h"
#include "layout/layout_texts.h"
#include "layout/ui/visual_cue_window.h"
#include "platform/desktop.h"
#include "platform/device_events.h"
#include "platform/settings.h"
#include "scsi/device_layer.h"
#include "scsi/rescannable_transport.h"
#include "shell/app_texts.h"
#include "shell/ui/about_window.h"
#include "shell/ui/main_window.h"
#include "status/status_page.h"
#include "status/ui/status_window.h"
#include "support/fake_clock.h"
#include "support/recording_desktop.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "support/ui/cut_off_text.h"
#include "support/ui/find_widget.h"
#include "support/ui/screenshot.h"
#include "support/ui/status_controls.h"
#include "vdrive/disc_image.h"
#include "vdrive/emulated_adapter.h"

using namespace kl;

namespace {

// The program without drives (the command-line file needs none), boxes scripted.
struct Program {
  // `homePage`: the setting of that name, none when empty. `kept`: settings of an earlier run.
  explicit Program(const std::string& homePage = "", Settings* kept = nullptr) {
    Settings& used = kept ? *kept : settings;
    if (!homePage.empty()) used.Write(kHomePageKey, homePage);
    ShellServices services;
    services.ui = &boxes;
    services.settings = &used;
    services.desktop = &webBrowser;
    program = std::make_unique<DesktopProgram>(services, [] { return nullptr; });
  }
  ScriptedUiServices boxes;
  MemorySettings settings;
  RecordingDesktop webBrowser;
  std::unique_ptr<DesktopProgram> program;
};

// Events played by the test, as udisks2 would send them.
struct PlayedDeviceEvents : DeviceEvents {
  Handler handler;
  void Watch(Handler h) override { handler = std::move(h); }
};

// Runs the events for a while and counts how often the Visual Cue window was shown, closing it
// each time as a user would.
int VisualCueShowings(DesktopProgram& program, int* rowsShown) {
  int showings = 0;
  QTimer closer;
  closer.callOnTimeout([&] {
    VisualCueWindow& window = program.VisualCue();
    if (!window.isVisible()) return;
    ++showings;
    *rowsShown = test::Find<QTreeWidget>(window, "TrackList")->topLevelItemCount();
    window.close();
  });
  closer.start(10);
  QTest::qWait(500);
  return showings;
}

}  // namespace

class DesktopProgramTest : public QObject {
  Q_OBJECT

 private slots:
  // The drive scan's boxes come before any window; then the windows in their order, and the
  // main window shown.
  void StartOrderAndToolButtons() {
    ScriptedUiServices boxes;
    MemorySettings settings;
    RecordingDesktop desktop;
    ShellServices services;
    services.ui = &boxes;
    services.settings = &settings;
    services.desktop = &desktop;
    bool haveDrives = false;
    services.haveDrives = [&] { return haveDrives; };
    qsizetype windowsDuringScan = -1;
    DesktopProgram program(services, [&]() -> std::unique_ptr<DeviceLayer> {
      windowsDuringScan = QApplication::topLevelWidgets().size();
      boxes.Error("scan box");
      return nullptr;
    });
    QCOMPARE(windowsDuringScan, qsizetype(0));
    QCOMPARE(program.CreationOrder(),
             (std::vector<std::string>{"Form1", "DeviceInformationForm", "AboutForm",
                                       "FileSystemBuilderForm", "StatusPage", "VisualCueForm"}));
    MainWindow& form = program.Main();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QString("Kestralune V1.02"));
    boxes.Clear();

    QTest::mouseClick(test::Find<QAbstractButton>(form, "CDExplorerBtn"), Qt::LeftButton);
    QTest::mouseClick(test::Find<QAbstractButton>(form, "DeviceInfoBtn"), Qt::LeftButton);
    QCOMPARE(boxes.BoxTexts(),
             (std::vector<std::string>{"No CD drives are detected in this system",
                                       "No CD drives are detected in this system"}));
    QCOMPARE(boxes.Boxes()[0].kind, BoxKind::kError);
    boxes.Clear();
    haveDrives = true;
    QTest::mouseClick(test::Find<QAbstractButton>(form, "CDExplorerBtn"), Qt::LeftButton);
    QCOMPARE(boxes.BoxTexts(),
             std::vector<std::string>{"The CD Explorer window is not available yet."});
    // A tool window is modal and hides the main window until it is closed.
    QTimer::singleShot(100, [&] {
      QVERIFY(program.DeviceInformation().isVisible());
      QVERIFY(!form.isVisible());
      program.DeviceInformation().close();
    });
    QTest::mouseClick(test::Find<QAbstractButton>(form, "DeviceInfoBtn"), Qt::LeftButton);
    QVERIFY(form.isVisible());
    QVERIFY(!program.DeviceInformation().isVisible());
    QVERIFY(form.isVisible());

    // About is not modal: both windows stay up and usable.
    QTest::mouseClick(test::Find<QAbstractButton>(form, "AboutBtn"), Qt::LeftButton);
    AboutWindow& about = program.About();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(form.isVisible());
    QCOMPARE(about.windowModality(), Qt::NonModal);
    QCOMPARE(about.size(), QSize(254, 328));
    // tools/screenshots.sh collects the windows of the tests that name a folder.
    test::SaveScreenshot(about, "about.png");
    // The project has no home page: no button that leads nowhere.
    QVERIFY(!test::Find<QAbstractButton>(about, "HomePageButton")->isVisible());
  }

  // A home page set in the settings gets its button; an address no browser opens, and a folder
  // no file manager opens, are said in a box rather than nothing happening.
  void DesktopHandlersThatFailAreReported() {
    Program withPage("https://home.invalid/");
    AboutWindow& about = withPage.program->About();
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto* homePage = test::Find<QAbstractButton>(about, "HomePageButton");
    QVERIFY(homePage->isVisible());
    QTest::mouseClick(homePage, Qt::LeftButton);
    QCOMPARE(withPage.webBrowser.opened, std::vector<std::string>{"https://home.invalid/"});
    withPage.webBrowser.noBrowser = true;
    QTest::mouseClick(homePage, Qt::LeftButton);
    QCOMPARE(withPage.boxes.BoxTexts(),
             std::vector<std::string>{WebAddressNotOpenedText("https://home.invalid/")});
    withPage.boxes.Clear();

    VisualCueBurner& burner = withPage.program->VisualCue().Burner();
    burner.OpenFolder = [](const QString&) { return true; };
    burner.OpenExplorerClick();
    QCOMPARE(withPage.boxes.BoxTexts(),
             std::vector<std::string>{FileManagerNotOpened(QDir::homePath().toStdString())});
  }

  // The keys users expect in every window: Escape closes a tool window and a finished status
  // window (not a running one, nor the main window); Enter presses the focused button; the
  // menu key and Shift+F10 open the context menu; menus have mnemonics; tool tips stay 20 s.
  void EveryWindowAnswersTheKeys() {
    Program p;
    DesktopProgram& program = *p.program;
    QList<QWidget*> tools{&program.VisualCue(), &program.DeviceInformation(), &program.About(),
                          &program.FileSystemBuilder()};
    for (QWidget* window : tools) {
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window));
      QTest::keyClick(window, Qt::Key_Escape);
      QVERIFY2(!window->isVisible(), qPrintable(window->objectName()));
    }
    MainWindow& main = program.Main();
    QTest::keyClick(&main, Qt::Key_Escape);
    QVERIFY(main.isVisible());

    for (QWidget* window : tools + QList<QWidget*>{&main, &program.Status()}) {
      for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (control->toolTip().isEmpty()) continue;
        QVERIFY2(control->toolTipDuration() == 20000,
                 qPrintable(window->objectName() + ": " + control->objectName()));
      }
    }

    // The status window: Escape does nothing while the operation runs; Enter on OK closes it
    // once it has ended, and Escape closes it as well.
    StatusWindow& status = program.Status();
    TStatusPage& page = program.StatusPage();
    const test::StatusControls controls(status);
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
      page.Show();
      QTRY_VERIFY(status.isVisible());
      QTest::keyClick(&status, Qt::Key_Escape);
      QVERIFY(status.isVisible());
      page.AllowClose();
      QTRY_VERIFY(controls.ok->isVisible());
      status.activateWindow();
      controls.ok->setFocus();
      QTest::keyClick(controls.ok, key);
      QTRY_VERIFY2(!status.isVisible(), key == Qt::Key_Return ? "Enter" : "Escape");
    }

    // The layout's menu from the keyboard, its items each with a letter of their own.
    VisualCueWindow& cue = program.VisualCue();
    cue.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cue));
    auto* list = test::Find<QTreeWidget>(cue, "TrackList");
    auto* menu = test::Find<QMenu>(cue, "ContextMenu");
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
      list->setFocus();
      QTest::keyClick(list, key, modifiers);
      QTRY_VERIFY(menu->isVisible());
      menu->hide();
    }
    QSet<QChar> letters;
    for (const QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      const qsizetype amp = action->text().indexOf('&');
      QVERIFY2(amp >= 0, qPrintable(action->text()));
      letters.insert(action->text()[amp + 1].toLower());
    }
    QCOMPARE(letters.size(), menu->actions().size() - 4);  // four separators
    cue.close();
    QTest::keyClick(&main, Qt::Key_Menu);
    QTRY_VERIFY(test::Find<QMenu>(main, "SkinPopupMenu")->isVisible());
    test::Find<QMenu>(main, "SkinPopupMenu")->hide();
  }

  // Windows come back where they were left and at their size, after a hide (as while a status
  // window shows) and in the next run; a dialog first shows over its own window, not in the
  // middle of the screen.
  void WindowsComeBackWhereTheyWere() {
    MemorySettings kept;
    const QRect where(137, 91, 700, 450);
    {
      Program first("", &kept);
      VisualCueWindow& cue = first.program->VisualCue();
      cue.show();
      QVERIFY(QTest::qWaitForWindowExposed(&cue));
      cue.setGeometry(where);
      QTRY_COMPARE(cue.geometry(), where);
      cue.hide();
      cue.show();
      QCOMPARE(cue.geometry(), where);
      auto* chunker = test::Find<QDialog>(cue, "BinChunkerForm");
      chunker->show();
      QVERIFY(QTest::qWaitForWindowExposed(chunker));
      const QPoint off = chunker->frameGeometry().center() - cue.frameGeometry().center();
      QVERIFY2(off.manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(off.x()).arg(off.y())));
      chunker->close();
      cue.close();
    }
    Program second("", &kept);
    VisualCueWindow& cue = second.program->VisualCue();
    cue.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cue));
    QCOMPARE(cue.geometry(), where);
  }

  // Every window reads whole at today's font and at half as large again (144 dpi): no caption or
  // button cut off, none over another; the status windows no smaller than they were, and their
  // logs read from the start of each line after a long one.
  void EveryWindowReadsWholeAtLargerFonts_data() {
    QTest::addColumn<double>("scale");
    QTest::newRow("96 dpi") << 1.0;
    QTest::newRow("144 dpi") << 1.5;
  }
  void EveryWindowReadsWholeAtLargerFonts() {
    QFETCH(double, scale);
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * scale);
    QApplication::setFont(larger);
    Program p("https://home.invalid/");
    DesktopProgram& program = *p.program;
    program.StatusPage().SetOperation("[Test Burning]");
    program.StatusPage().Show();
    const std::string longLine(300, 'x');
    program.StatusPage().Log("Thread1: Buffering Track 12");
    program.StatusPage().Log(longLine);
    program.StatusPage().SetCaption(StatusCaption::kTrackProgress, "Buffering Track 12");
    program.StatusPage().AllowClose();
    QList<QWidget*> windows{&program.Main(),   &program.VisualCue(),
                            &program.About(),  &program.FileSystemBuilder(),
                            &program.Status(), &program.DeviceInformation()};
    for (QWidget* window : windows) {
      window->show();
      QVERIFY(QTest::qWaitForWindowExposed(window));
      const QStringList faults = test::CutOffText(*window);
      QVERIFY2(faults.isEmpty(), qPrintable(window->objectName() + ": " + faults.join("; ")));
    }
    StatusWindow& status = program.Status();
    QVERIFY(status.width() >= 320 && status.height() >= 248);
    const test::StatusControls controls(status);
    QCOMPARE(controls.log->horizontalScrollBar()->value(), 0);
    QVERIFY(controls.log->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(controls.log->lineWrapMode(), QPlainTextEdit::NoWrap);
    QVERIFY(program.About().width() >= 254 && program.About().height() >= 328);
    for (QWidget* window : windows) window->hide();
    QApplication::setFont(before);
  }

  // `kestralune FILE`: the file joins the layout as the main window first shows and the Visual
  // Cue window opens with it; asked again, nothing happens a second time.
  void CommandLineFileOpensTheLayoutOnce() {
    test::TempDir dir;
    std::vector<uint8_t> iso(300 * 2048, 0);
    std::memcpy(iso.data() + 16 * 2048 + 1, "CD001", 5);
    const std::string file = dir / "disc.iso";
    test::WriteFile(file, iso);
    Program p;
    p.program->OpenFileAtStart(file);
    // Not shown behind the Visual Cue window, not even before the file is imported.
    QVERIFY(!p.program->Main().isVisible());
    p.program->OpenFileAtStart(file);
    int rows = -1;
    QCOMPARE(VisualCueShowings(*p.program, &rows), 1);
    QCOMPARE(rows, 1);
    QCOMPARE(test::Find<QTreeWidget>(p.program->VisualCue(), "TrackList")->topLevelItemCount(), 1);
    QVERIFY(p.program->Main().isVisible());
    QVERIFY(p.boxes.BoxTexts().empty());
  }

  // A file that cannot be imported shows its box and opens nothing.
  void FailedImportShowsItsBoxOnly() {
    test::TempDir dir;
    const std::string gone = dir / "gone.iso";
    Program p;
    p.program->OpenFileAtStart(gone);
    int rows = -1;
    QCOMPARE(VisualCueShowings(*p.program, &rows), 0);
    QCOMPARE(p.boxes.BoxTexts(), std::vector<std::string>{TrackFileNotFound(gone)});
    QVERIFY(p.program->Main().isVisible());
  }

  // Emulated recorders plugged in and removed while the program runs: every drive list and the
  // windows that show one follow, the CD Explorer comes with the first drive, and nothing is
  // scanned while an operation's status window shows.
  void DrivesThatComeAndGo() {
    test::TempDir dir;
    std::vector<std::filesystem::path> plugged;
    for (const char* name : {"first", "second"}) {
      std::string error;
      QVERIFY2(!vdrive::BlankDisc(dir.Path() / name, 80, error), error.c_str());
    }
    FakeClock clock;
    auto makeDrives = [&]() -> std::unique_ptr<ScsiTransport> {
      std::string error;
      return MakeEmulatedAdapter(plugged, &error);
    };
    ScriptedUiServices boxes;
    MemorySettings settings;
    RecordingDesktop webBrowser;
    ShellServices services;
    services.ui = &boxes;
    services.settings = &settings;
    services.desktop = &webBrowser;
    DesktopProgram program(services, [&] {
      auto drives = std::make_unique<RescannableTransport>(makeDrives, makeDrives());
      RescannableTransport& refindable = *drives;
      auto layer = std::make_unique<DeviceLayer>(std::move(drives), clock);
      layer->SetRefind([&refindable] { refindable.Remake(); });
      (void)layer->HostAdapterInquiry();
      return layer;
    });
    PlayedDeviceEvents events;
    program.WatchDevices(events);
    QVERIFY(events.handler);
    auto* infoDrives = test::Find<QComboBox>(program.DeviceInformation(), "DeviceComboBox");
    QCOMPARE(infoDrives->count(), 0);
    QVERIFY(!program.CDExplorer());

    plugged = {dir.Path() / "first"};
    events.handler(DeviceChange::kDrives);
    QCOMPARE(program.Devices()->DriveList().size(), size_t(1));
    QCOMPARE(program.Devices()->RecorderList().size(), size_t(1));
    QCOMPARE(infoDrives->count(), 1);
    QVERIFY(program.CDExplorer());
    auto* explorerDrives = test::Find<QComboBox>(*program.CDExplorer(), "DriveComboBox");
    QCOMPARE(explorerDrives->count(), 1);

    // Plugged in while a burn's status window shows: listed once the window has closed.
    program.StatusPage().SetOperation("[Burning]");
    program.StatusPage().Show();
    plugged.push_back(dir.Path() / "second");
    events.handler(DeviceChange::kDrives);
    QCOMPARE(program.Devices()->DriveList().size(), size_t(1));
    program.StatusPage().AllowClose();
    QVERIFY(program.StatusPage().Close());
    QTRY_COMPARE_WITH_TIMEOUT(program.Devices()->DriveList().size(), size_t(2), 10000);
    QCOMPARE(infoDrives->count(), 2);
    QCOMPARE(explorerDrives->count(), 2);
    explorerDrives->setCurrentIndex(1);

    plugged.erase(plugged.begin());
    events.handler(DeviceChange::kDrives);
    QCOMPARE(program.Devices()->DriveList().size(), size_t(1));
    QCOMPARE(infoDrives->count(), 1);
    QCOMPARE(explorerDrives->count(), 1);
    QCOMPARE(explorerDrives->currentIndex(), 0);
  }
};

QTEST_MAIN(DesktopProgramTest)
#include "desktop_program_uitest.moc"
