// A computer without a CD drive, as a newcomer meets it: the desktop program started without
// --virtual-drive has its built-in emulated recorder, named as what it is, and its Virtual Disc
// window; an ISO made by our mkiso and a small cue sheet are burned into it through the Drive
// Selector's OK and copied back through the CD Explorer with the mouse alone.
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/mkiso_command.h"
#include "app/cli/program_drives.h"
#include "app/ui/desktop_program.h"
#include "explorer/explorer_texts.h"
#include "explorer/ui/cd_explorer_window.h"
#include "layout/ui/visual_cue_window.h"
#include "layout/visual_cue_layout.h"
#include "recording/drive_selector_form.h"
#include "recording/recording_texts.h"
#include "recording/ui/drive_selector_dialog.h"
#include "shell/app_texts.h"
#include "support/fake_clock.h"
#include "support/recording_desktop.h"
#include "support/scoped_env.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "support/ui/file_drop.h"
#include "support/ui/find_widget.h"
#include "support/ui/screenshot.h"
#include "support/ui/status_controls.h"
#include "vdrive/built_in_drive.h"
#include "vdrive/ui/virtual_disc_window.h"
#include "vdrive/virtual_disc_texts.h"

using namespace kl;

namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const SgPaths kNoRealDrives{"/nonexistent-kl/sys/class/scsi_generic", "/nonexistent-kl/dev",
                            "/nonexistent-kl/sys/class/block"};

// The desktop program as main() puts it together on a machine without drives and without
// --virtual-drive; its data folder is the test's.
struct Program {
  Program() : home("HOME", dir.Path().string()), data("XDG_DATA_HOME", std::nullopt) {
    ShellServices services;
    services.ui = &boxes;
    services.settings = &settings;
    services.desktop = &desktop;
    program = std::make_unique<DesktopProgram>(services, [&] {
      ProgramDrives drives = StartProgramDrives(clock, {}, settings, kNoRealDrives);
      boxes.Show(drives.notices);
      return drives;
    });
  }

  std::filesystem::path DriveDir() const {
    return dir.Path() / ".local/share/kestralune/virtual-drive";
  }

  test::TempDir dir;
  test::ScopedEnv home;
  test::ScopedEnv data;
  ScriptedUiServices boxes;
  MemorySettings settings;
  RecordingDesktop desktop;
  FakeClock clock;
  std::unique_ptr<DesktopProgram> program;
};

// Runs `act` once `window` shows, then closes it should `act` have left it open (so that a
// failed step never hangs the test); `open` shows it modally.
void WhileShown(QWidget& window, const std::function<void()>& act,
                const std::function<void()>& open) {
  bool acted = false;
  QTimer::singleShot(0, &window, [&] {
    QTRY_VERIFY(window.isVisible());
    act();
    acted = true;
  });
  int ticks = 0;
  QTimer closer;
  closer.callOnTimeout(&window, [&] {
    if ((acted || ++ticks > 1200) && window.isVisible()) window.close();
  });
  closer.start(100);
  open();
  closer.stop();
  QVERIFY(acted);
}

void TriggerMenuItem(QWidget& owner, QMenu& menu, QAction& item) {
  menu.popup(owner.mapToGlobal(QPoint(20, 60)));
  QTRY_VERIFY(menu.isVisible());
  QVERIFY(item.isVisible() && item.isEnabled());
  QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(&item).center());
}

// Waits for the status window's OK, checks the log's last line and presses OK.
void FinishWith(DesktopProgram& program, std::string_view lastLine) {
  const test::StatusControls controls(program.Status());
  QTRY_VERIFY_WITH_TIMEOUT(controls.ok->isVisible(), 90000);
  const QString log = controls.log->toPlainText();
  QVERIFY2(log.trimmed().split('\n').last() == Q(lastLine), qPrintable(log));
  QTest::mouseClick(controls.ok, Qt::LeftButton);
}

}  // namespace

class BuiltInDriveTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QApplication::setApplicationDisplayName("kestralune"); }

  // The drive is there, named, everywhere the program lists drives; its Virtual Disc window is
  // reached from the main window's menu and changes the disc through the drive's tray.
  void TheVirtualDiscWindowManagesTheBuiltInDisc() {
    Program desktop;
    DesktopProgram& program = *desktop.program;
    QVERIFY(program.Devices());
    QCOMPARE(program.Devices()->DriveList().size(), size_t{1});
    const QString line = Q("00:00  " + std::string(kBuiltInDriveName));
    QCOMPARE(test::Find<QComboBox>(program.DeviceInformation(), "DeviceComboBox")->itemText(0),
             line);
    QVERIFY(program.VirtualDisc());
    VirtualDiscWindow& window = *program.VirtualDisc();
    QCOMPARE(test::Find<QComboBox>(window, "DriveComboBox")->itemText(0), line);

    MainWindow& main = program.Main();
    WhileShown(
        window,
        [&] {
          auto* contents = test::Find<QPlainTextEdit>(window, "ContentsView");
          QCOMPARE(contents->toPlainText(), Q("Blank CD-R of 80 minutes."));
          QCOMPARE(test::Find<QLabel>(window, "FolderLabel")->text(),
                   Q("~/.local/share/kestralune/virtual-drive"));
          auto* minutes = test::Find<QComboBox>(window, "MinutesComboBox");
          minutes->setCurrentIndex(minutes->findData(74));
          QTest::mouseClick(test::Find<QPushButton>(window, "InsertBlankButton"), Qt::LeftButton);
          QCOMPARE(contents->toPlainText(), Q("Blank CD-R of 74 minutes."));
          QCOMPARE(test::Find<QLabel>(window, "ResultLabel")->text(),
                   Q(BlankedText(desktop.DriveDir().string(), 74)));
          // No file manager on this desktop: a box says where the disc is.
          QTest::mouseClick(test::Find<QPushButton>(window, "OpenFolderButton"), Qt::LeftButton);
          QCOMPARE(desktop.boxes.BoxTexts(),
                   std::vector<std::string>{NoFileManagerText(desktop.DriveDir().string())});
          desktop.boxes.Clear();
          desktop.desktop.folderHandler = true;
          QTest::mouseClick(test::Find<QPushButton>(window, "OpenFolderButton"), Qt::LeftButton);
          QCOMPARE(desktop.desktop.openedFolders,
                   std::vector<std::filesystem::path>{desktop.DriveDir()});
          QTest::mouseClick(test::Find<QPushButton>(window, "CloseButton"), Qt::LeftButton);
        },
        [&] {
          TriggerMenuItem(main, *test::Find<QMenu>(main, "SkinPopupMenu"),
                          *test::Find<QAction>(main, "VirtualDiscItem"));
        });
    if (QTest::currentTestFailed()) return;
    QVERIFY(!window.isVisible());
    QTRY_VERIFY(main.isVisible());
    // The drive itself has the new disc: its tray was opened and closed around the change.
    QCOMPARE(Q(VirtualDisc(desktop.DriveDir()).Contents()), Q("Blank CD-R of 74 minutes."));
    QCOMPARE(desktop.boxes.BoxTexts(), std::vector<std::string>{});

    // The option: stored at once, for the next start.
    QAction* option = test::Find<QAction>(main, "BuiltInDriveItem");
    QVERIFY(option->isChecked());
    option->trigger();
    QCOMPARE(desktop.settings.Read(kBuiltInDriveKey).value_or(""), std::string("0"));
    QCOMPARE(desktop.boxes.BoxTexts(), std::vector<std::string>{std::string(kBuiltInDriveOffText)});
  }

  void BurnAndCopyWithTheMouseAlone() {
    Program desktop;
    DesktopProgram& program = *desktop.program;
    const test::TempDir& dir = desktop.dir;

    // An ISO made by our mkiso, and a cue sheet of one short audio track.
    std::filesystem::create_directories(dir.Path() / "files");
    test::WriteFile(dir / "files/readme.txt", std::vector<uint8_t>(5000, 'k'));
    std::ostringstream out;
    std::ostringstream err;
    QCOMPARE(RunMkiso({dir / "files"}, dir / "data.iso", std::nullopt, out, err, false), 0);
    const std::vector<uint8_t> iso = test::ReadFile(dir / "data.iso");
    QVERIFY(!iso.empty() && iso.size() % 2048 == 0);
    const size_t songSectors = 400;
    std::vector<uint8_t> song(songSectors * 2352);
    for (size_t i = 0; i < song.size(); ++i) song[i] = static_cast<uint8_t>(i * 7 + i / 2352);
    test::WriteFile(dir / "song.bin", song);
    const std::string sheet = "FILE \"song.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    test::WriteFile(dir / "song.cue", std::vector<uint8_t>(sheet.begin(), sheet.end()));

    VisualCueWindow& layout = program.VisualCue();
    layout.show();
    QVERIFY(QTest::qWaitForWindowExposed(&layout));
    test::DropUrls(layout, {QUrl::fromLocalFile(Q(dir / "data.iso")),
                            QUrl::fromLocalFile(Q(dir / "song.cue"))});
    if (QTest::currentTestFailed()) return;
    QCOMPARE(test::Find<QTreeWidget>(layout, "TrackList")->topLevelItemCount(), 2);

    // Burn from the layout's menu; the Drive Selector offers the built-in recorder by its name,
    // and OK burns for real in disc-at-once.
    DriveSelectorDialog& selector = *program.DriveSelector();
    bool chosen = false;
    QTimer::singleShot(0, &selector, [&] {
      QTRY_VERIFY(selector.isVisible());
      auto* recorders = test::Find<QComboBox>(selector, "RecordersComboBox");
      QCOMPARE(recorders->currentText(), Q("00:00  " + std::string(kBuiltInDriveName)));
      auto* methods = test::Find<QComboBox>(selector, "RecordingMethodComboBox");
      methods->setCurrentIndex(methods->findText(Q(kMethodDaoText)));
      test::Find<QCheckBox>(selector, "TestBurnCheckBox")->setChecked(false);
      chosen = true;
      QTest::mouseClick(test::Find<QPushButton>(selector, "OKButton"), Qt::LeftButton);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    watchdog.callOnTimeout(&selector, &QDialog::reject);
    watchdog.start(30000);
    TriggerMenuItem(layout, *test::Find<QMenu>(layout.Burner(), "ContextMenu"),
                    *test::Find<QAction>(layout.Burner(), "BurnItem"));
    QVERIFY(chosen);
    FinishWith(program, kLogRecordingComplete);
    if (QTest::currentTestFailed()) return;
    layout.close();

    // The main window's CD Explorer: Load CD, Refresh TOC, Copy Disc.
    MainWindow& main = program.Main();
    CDExplorerWindow& explorer = *program.CDExplorer();
    const std::string copyCue = dir / "copy.cue";
    desktop.boxes.QueueFiles({copyCue});
    int listed = -1;
    WhileShown(
        explorer,
        [&] {
          test::Find<QAction>(explorer, "LoadCD1")->trigger();
          test::Find<QAction>(explorer, "Refresh")->trigger();
          listed = test::Find<QTreeWidget>(explorer, "ListView1")->topLevelItemCount();
          test::Find<QAction>(explorer, "CopyDisc")->trigger();
          FinishWith(program, kDiscCopySuccessful);
          QTRY_VERIFY(explorer.isVisible());
          explorer.close();
        },
        [&] {
          QTest::mouseClick(test::Find<QAbstractButton>(main, "CDExplorerBtn"), Qt::LeftButton);
        });
    if (QTest::currentTestFailed()) return;
    QCOMPARE(listed, 2);

    // The copy: the ISO's user data in its Mode 1 sectors, then the song exactly.
    VisualCueLayout copy(desktop.boxes);
    QVERIFY(!copy.ImportTrackFile(copyCue));
    QCOMPARE(copy.Rows().size(), size_t{2});
    const std::vector<uint8_t> bin = test::ReadFile(dir / "copy.bin");
    const TTrackImageData& data = copy.Rows()[0].track;
    QCOMPARE(data.Mode, TrackMode::kMode1);
    const size_t isoSectors = iso.size() / 2048;
    QVERIFY(bin.size() >= static_cast<size_t>(data.StartOffset) + isoSectors * 2352);
    size_t differing = 0;
    for (size_t s = 0; s < isoSectors; ++s) {
      differing += std::memcmp(bin.data() + data.StartOffset + s * 2352 + 16, iso.data() + s * 2048,
                               2048) != 0;
    }
    QCOMPARE(differing, size_t{0});
    QVERIFY(bin.size() >= song.size());
    QVERIFY(std::memcmp(bin.data() + bin.size() - song.size(), song.data(), song.size()) == 0);
    QCOMPARE(desktop.boxes.BoxTexts(), std::vector<std::string>{});

    // The Virtual Disc window, from the explorer's Drive Functions, tells what was burned.
    QString contents;
    WhileShown(
        *program.VirtualDisc(),
        [&] {
          contents =
              test::Find<QPlainTextEdit>(*program.VirtualDisc(), "ContentsView")->toPlainText();
          test::SaveScreenshot(*program.VirtualDisc(), "virtual_disc.png");
          program.VirtualDisc()->close();
        },
        [&] { test::Find<QAction>(explorer, "VirtualDisc1")->trigger(); });
    QVERIFY2(contents.startsWith("CD-R, recorded: 2 tracks in 1 session, closed."),
             qPrintable(contents));
  }
};

QTEST_MAIN(BuiltInDriveTest)
#include "built_in_drive_uitest.moc"
