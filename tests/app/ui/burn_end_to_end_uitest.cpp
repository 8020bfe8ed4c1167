// A burn as a user makes it, through the real windows and the emulated recorder: a cue sheet
// dropped on the "Visual Cue" window, Burn from its menu, the "Drive Selector", the status
// window to its end; then the disc copied back through the main window's CD Explorer and
// compared with the layout's images.
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/desktop_program.h"
#include "explorer/explorer_texts.h"
#include "explorer/ui/cd_explorer_window.h"
#include "formats/edc_ecc.h"
#include "layout/ui/visual_cue_window.h"
#include "layout/visual_cue_layout.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/settings.h"
#include "recording/drive_selector_form.h"
#include "recording/recording_texts.h"
#include "recording/setup_texts.h"
#include "recording/ui/drive_selector_dialog.h"
#include "scsi/device_layer.h"
#include "status/ui/status_window.h"
#include "support/fake_clock.h"
#include "support/recording_desktop.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "support/ui/file_drop.h"
#include "support/ui/find_widget.h"
#include "support/ui/status_controls.h"
#include "vdrive/emulated_adapter.h"

using namespace kl;

namespace {

constexpr int32_t kDataSectors = 300;

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), text.size());
}

uint8_t Pattern(size_t sector, size_t byte) {
  return static_cast<uint8_t>(sector * 7 + byte * 13 + (byte >> 8));
}

// A cue sheet of a Mode 1 ISO image and an audio track of `songSectors`, in `dir`.
std::string WriteLayout(const test::TempDir& dir, int32_t songSectors) {
  std::vector<uint8_t> iso(kDataSectors * 2048);
  for (size_t i = 0; i < iso.size(); ++i) iso[i] = Pattern(i / 2048, i % 2048);
  std::memcpy(iso.data() + 16 * 2048 + 1, "CD001", 5);
  test::WriteFile(dir / "data.iso", iso);
  std::vector<uint8_t> song(static_cast<size_t>(songSectors) * 2352);
  for (size_t i = 0; i < song.size(); ++i) song[i] = Pattern(i / 2352 + 1000, i % 2352);
  test::WriteFile(dir / "song.bin", song);
  const std::string cue =
      "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
      "FILE \"song.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n";
  test::WriteFile(dir / "disc.cue", std::vector<uint8_t>(cue.begin(), cue.end()));
  return dir / "disc.cue";
}

// The desktop program, put together as main() puts it, over one emulated recorder with a blank
// CD-R; boxes and file prompts are scripted and recorded.
struct Program {
  // `faults`: the drive's faults file; `realTime`: the drive's busy answers are waited for as
  // the program waits for them, not passed at once.
  explicit Program(const std::string& faults = "", bool realTime = false) {
    std::filesystem::create_directories(dir.Path() / "disc");
    if (!faults.empty()) {
      test::WriteFile(dir / "disc/faults.txt", std::vector<uint8_t>(faults.begin(), faults.end()));
    }
    ShellServices services;
    services.ui = &boxes;
    services.settings = &settings;
    services.desktop = &webBrowser;
    Clock& clock = realTime ? static_cast<Clock&>(systemClock) : fakeClock;
    program = std::make_unique<DesktopProgram>(services, [&] {
      std::string error;
      auto adapter = EmulatedAdapter::Open({dir.Path() / "disc"}, error);
      if (!adapter) qFatal("%s", error.c_str());
      auto layer = std::make_unique<DeviceLayer>(std::move(adapter), clock);
      boxes.Show(layer->HostAdapterInquiry());
      return layer;
    });
  }

  VisualCueWindow& VisualCue() { return program->VisualCue(); }
  StatusWindow& Status() { return program->Status(); }

  test::TempDir dir;
  ScriptedUiServices boxes;
  MemorySettings settings;
  RecordingDesktop webBrowser;
  FakeClock fakeClock;
  SystemClock systemClock;
  std::unique_ptr<DesktopProgram> program;
};

// The Drive Selector's Test Burn and Debug boxes.
struct BurnBoxes {
  bool test = false;
  bool debug = false;
};

// Burn from the window's menu; in the "Drive Selector" DAO with the cache and the boxes given,
// then OK. `whileRunning` is called on the user-interface thread as the status window shows.
void Burn(Program& desktop, const std::function<void()>& whileRunning = {}, BurnBoxes boxes = {}) {
  VisualCueBurner& burner = desktop.VisualCue().Burner();
  DriveSelectorDialog& selector = *desktop.program->DriveSelector();
  bool chosen = false;
  QTimer::singleShot(0, &selector, [&] {
    QTRY_VERIFY(selector.isVisible());
    auto* methods = test::Find<QComboBox>(selector, "RecordingMethodComboBox");
    const int dao = methods->findText(Q(kMethodDaoText));
    QVERIFY(dao >= 0);
    methods->setCurrentIndex(dao);
    test::Find<QCheckBox>(selector, "EnableSoftwareCacheCheckBox")->setChecked(true);
    test::Find<QCheckBox>(selector, "TestBurnCheckBox")->setChecked(boxes.test);
    auto* debug = test::Find<QCheckBox>(selector, "DebugCheckBox");
    debug->setChecked(boxes.debug);
    QVERIFY(debug->toolTip().contains("nothing is written"));
    chosen = true;
    if (whileRunning) {
      QTimer::singleShot(0, &desktop.Status(), [&desktop, whileRunning] {
        QTRY_VERIFY(desktop.Status().isVisible());
        whileRunning();
      });
    }
    QTest::mouseClick(test::Find<QPushButton>(selector, "OKButton"), Qt::LeftButton);
  });
  // A dialog that never shows its controls must not hang the test.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  watchdog.callOnTimeout(&selector, &QDialog::reject);
  watchdog.start(30000);

  QMenu* menu = test::Find<QMenu>(burner, "ContextMenu");
  QAction* burn = test::Find<QAction>(burner, "BurnItem");
  menu->popup(desktop.VisualCue().mapToGlobal(QPoint(20, 60)));
  QTRY_VERIFY(menu->isVisible());
  QVERIFY(burn->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(burn).center());
  QVERIFY(chosen);
  QVERIFY(!selector.isVisible());
}

// Waits for the status window's OK, checks the log's last line and presses OK.
void FinishWith(Program& desktop, std::string_view lastLine) {
  StatusWindow& status = desktop.Status();
  const test::StatusControls controls(status);
  QTRY_VERIFY_WITH_TIMEOUT(controls.ok->isVisible(), 90000);
  const QString log = controls.log->toPlainText();
  QVERIFY2(log.trimmed().split('\n').last() == Q(lastLine), qPrintable(log));
  QTest::mouseClick(controls.ok, Qt::LeftButton);
  QVERIFY(!status.isVisible());
}

}  // namespace

class BurnEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void BurnedLayoutCopiesBackToItsImages() {
    Program desktop;
    const int32_t songSectors = 500;
    const std::string cue = WriteLayout(desktop.dir, songSectors);
    VisualCueWindow& window = desktop.VisualCue();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    test::DropUrls(window, {QUrl::fromLocalFile(QString::fromStdString(cue))});
    if (QTest::currentTestFailed()) return;
    QCOMPARE(test::Find<QTreeWidget>(window, "TrackList")->topLevelItemCount(), 2);

    Burn(desktop, [&] { QVERIFY(!window.isVisible()); });
    if (QTest::currentTestFailed()) return;
    FinishWith(desktop, kLogRecordingComplete);
    if (QTest::currentTestFailed()) return;
    // The window that started the burn is back once the status window is closed.
    QTRY_VERIFY(window.isVisible());

    window.close();

    // The main window's CD Explorer: Load CD (the recording ejected the disc), Refresh TOC,
    // Copy Disc under the name the save prompt is given; the explorer hides while the status
    // window copies and is back after OK.
    MainWindow& form = desktop.program->Main();
    CDExplorerWindow& explorer = *desktop.program->CDExplorer();
    const std::string copyCue = desktop.dir / "copy.cue";
    desktop.boxes.QueueFiles({copyCue});
    int listed = -1;
    bool copied = false;
    QTimer::singleShot(0, &explorer, [&] {
      QTRY_VERIFY(explorer.isVisible());
      test::Find<QAction>(explorer, "LoadCD1")->trigger();
      test::Find<QAction>(explorer, "Refresh")->trigger();
      listed = test::Find<QTreeWidget>(explorer, "ListView1")->topLevelItemCount();
      test::Find<QAction>(explorer, "CopyDisc")->trigger();
      FinishWith(desktop, kDiscCopySuccessful);
      QTRY_VERIFY(explorer.isVisible());
      copied = true;
    });
    // Whatever happens above, the explorer closes and the main window's button returns.
    int ticks = 0;
    QTimer closer;
    closer.callOnTimeout(&explorer, [&] {
      if (copied || ++ticks > 1200) explorer.close();
    });
    closer.start(100);
    QTest::mouseClick(test::Find<QAbstractButton>(form, "CDExplorerBtn"), Qt::LeftButton);
    closer.stop();
    QVERIFY(copied);
    QCOMPARE(listed, 2);
    QVERIFY(form.isVisible());

    // The copy holds the ISO's user data in valid Mode 1 sectors, then the song exactly.
    VisualCueLayout copy(desktop.boxes);
    QVERIFY(!copy.ImportTrackFile(copyCue));
    QCOMPARE(copy.Rows().size(), size_t{2});
    const std::vector<uint8_t> bin = test::ReadFile(desktop.dir / "copy.bin");
    const std::vector<uint8_t> iso = test::ReadFile(desktop.dir / "data.iso");
    const std::vector<uint8_t> song = test::ReadFile(desktop.dir / "song.bin");
    const TTrackImageData& data = copy.Rows()[0].track;
    QCOMPARE(data.Mode, TrackMode::kMode1);
    QVERIFY(bin.size() >= static_cast<size_t>(data.StartOffset) + kDataSectors * 2352u);
    int bad = 0;
    for (int32_t s = 0; s < kDataSectors; ++s) {
      const uint8_t* sector = bin.data() + data.StartOffset + s * 2352u;
      std::vector<std::string> log;
      if (std::memcmp(sector + 16, iso.data() + s * 2048, 2048) != 0 ||
          CheckMode1Sector(sector, s, log)) {
        ++bad;
      }
    }
    QCOMPARE(bad, 0);
    const TTrackImageData& audio = copy.Rows()[1].track;
    QCOMPARE(audio.Mode, TrackMode::kAudio);
    // The song ends the BIN: its pregap, generated by the burn, comes before it.
    QVERIFY(bin.size() >= song.size());
    QVERIFY(std::memcmp(bin.data() + bin.size() - song.size(), song.data(), song.size()) == 0);
    QCOMPARE(bin.size(), (kDataSectors + 150 + static_cast<size_t>(songSectors)) * 2352);
    QCOMPARE(desktop.boxes.BoxTexts(), std::vector<std::string>{});
  }

  // A run that records nothing says so after its closing line, and its window says which run it
  // is, in the caption and in the title, where a burn says "[Burning]".
  void RunsThatRecordNothingSaySo_data() {
    QTest::addColumn<bool>("test");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("debug") << false << true << Q(kOperationDebug) << "Debug [100%]"
                           << Q(kLogDebugNothingWritten);
    QTest::newRow("test burn") << true << false << Q(kOperationTestBurning) << "Test [100%]"
                               << Q(kLogTestNothingWritten);
    QTest::newRow("test burn with debug")
        << true << true << Q(kOperationTestBurning) << "Test [100%]" << Q(kLogTestNothingWritten);
  }
  void RunsThatRecordNothingSaySo() {
    QFETCH(bool, test);
    QFETCH(bool, debug);
    QFETCH(QString, operation);
    QFETCH(QString, title);
    QFETCH(QString, lastLine);
    Program desktop;
    const std::string cue = WriteLayout(desktop.dir, 300);
    VisualCueWindow& window = desktop.VisualCue();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    test::DropUrls(window, {QUrl::fromLocalFile(QString::fromStdString(cue))});
    if (QTest::currentTestFailed()) return;
    Burn(desktop, {}, BurnBoxes{test, debug});
    if (QTest::currentTestFailed()) return;
    StatusWindow& status = desktop.Status();
    const test::StatusControls controls(status);
    QTRY_VERIFY_WITH_TIMEOUT(controls.ok->isVisible(), 90000);
    const QStringList lines = controls.log->toPlainText().trimmed().split('\n');
    QCOMPARE(lines.last(), lastLine);
    QCOMPARE(lines[lines.size() - 2], Q(kLogRecordingComplete));
    QCOMPARE(controls.operation->text(), operation);
    QCOMPARE(status.windowTitle(), title);
    QTest::mouseClick(controls.ok, Qt::LeftButton);
    QCOMPARE(status.windowTitle(), Q(kStatusWindowCaption));
  }

  // Cancel in the status window while the recorder writes: the burn stops, says so, and the
  // window closes with OK.
  void CancelDuringTheBurn() {
    // Cancel is pressed as the status window shows. The recorder writes no faster than a real
    // one (the writer never waits for the window), and should it still be quicker than that, it
    // answers busy for two seconds after flushing its cache, and the burn still runs.
    Program desktop("immed-busy-ms 2000\nwrite-ms 20\n", true);
    WriteLayout(desktop.dir, 3000);
    VisualCueWindow& window = desktop.VisualCue();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    test::DropUrls(window, {QUrl::fromLocalFile(QString::fromStdString(desktop.dir / "disc.cue"))});
    if (QTest::currentTestFailed()) return;

    const test::StatusControls status(desktop.Status());
    Burn(desktop, [&] {
      QTRY_VERIFY(status.cancel->isVisible() && status.cancel->isEnabled());
      QTest::mouseClick(status.cancel, Qt::LeftButton);
    });
    if (QTest::currentTestFailed()) return;
    FinishWith(desktop, kLogRecordingCancelled);
    if (QTest::currentTestFailed()) return;
    QVERIFY(!status.log->toPlainText().contains(Q(kLogRecordingComplete)));
    QTRY_VERIFY(window.isVisible());
  }
};

QTEST_MAIN(BurnEndToEndTest)
#include "burn_end_to_end_uitest.moc"
