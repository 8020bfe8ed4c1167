// The "CD Explorer" window over a mixed-mode disc in the emulated drive: the list and both status
// bars after "Refresh TOC", the menus' check-mark pairs, the selection totals, a disc copy run
// through the status window, and the double click that opens the track browser.
#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "explorer/cd_explorer.h"
#include "explorer/explorer_texts.h"
#include "explorer/ui/cd_explorer_window.h"
#include "platform/clock.h"
#include "platform/ui/qt_ui_thread.h"
#include "scsi/device_layer.h"
#include "status/ui/status_window.h"
#include "support/audio_samples.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "support/ui/find_widget.h"
#include "support/ui/screenshot.h"
#include "support/ui/status_controls.h"
#include "vdrive/disc_image.h"
#include "vdrive/emulated_adapter.h"

using namespace kl;
using test::Audio;
using test::Noise;

namespace {

// The three panels of a status bar of the window, "DiscStatusBar" or "StatusBar1".
QStringList PanelTexts(const QWidget& window, const QString& bar) {
  QStringList texts;
  for (int i = 0; i < 3; ++i) {
    const QString name = bar + "Panel" + QString::number(i);
    texts << test::Find<QLabel>(window, qPrintable(name))->text();
  }
  return texts;
}

QComboBox* Speeds(const QWidget& window) {
  return test::Find<QComboBox>(window, "ReadingSpeedComboBox");
}

// A menu command or check mark of the window.
QAction* Item(const QWidget& window, const char* name) {
  return test::Find<QAction>(window, name);
}

QStringList RowTexts(const QTreeWidget* list, int row) {
  QStringList texts;
  for (int c = 0; c < list->columnCount(); ++c) texts << list->topLevelItem(row)->text(c);
  return texts;
}

// A Mode 1 data track of 300 sectors, then two audio tracks with their pauses: pressed into the
// emulated drive's disc, and the explorer window on that drive, its status window beside it.
struct Rig {
  Rig() {
    test::WriteFile(dir / "data.iso", Noise(300 * 2048, 1));
    test::WriteFile(dir / "a2.bin", Audio(150, 400, 2));
    test::WriteFile(dir / "a3.bin", Audio(100, 350, 3));
    std::ofstream(dir / "mixed.cue", std::ios::binary)
        << "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
           "FILE \"a2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
           "    INDEX 01 00:02:00\n"
           "FILE \"a3.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n"
           "    INDEX 01 00:01:25\n";
    std::string error;
    vdrive::PressResult pressed;
    if (vdrive::BlankDisc(folder, 80, error) ||
        vdrive::PressImage(folder, dir / "mixed.cue", ui, pressed, error)) {
      qFatal("pressing the disc failed: %s", error.c_str());
    }
    // The program area as 2352-byte blocks, taken while no drive holds the folder.
    vdrive::ExportResult exported;
    if (vdrive::ExportDisc(folder, dir / "pressed.cue", exported, error)) {
      qFatal("exporting the disc failed: %s", error.c_str());
    }
    discBlocks = test::ReadFile(exported.bin.string());
    layer = std::make_unique<DeviceLayer>(MakeEmulatedAdapter({folder}, &error), clock);
    ui.Show(layer->HostAdapterInquiry());
    statusWindow.SetPage(&status);
    explorer = std::make_unique<TCDExplorer>(uiThread, status, ui, layer->Context());
    window = std::make_unique<CDExplorerWindow>(*explorer, ui, layer->DriveList());
    window->show();
  }

  QTreeWidget* List() const { return test::Find<QTreeWidget>(*window, "ListView1"); }

  void Select(std::initializer_list<int> rows) {
    List()->clearSelection();
    for (int row : rows) List()->topLevelItem(row)->setSelected(true);
  }

  test::TempDir dir;
  std::filesystem::path folder = dir / "disc";
  std::vector<uint8_t> discBlocks;
  ScriptedUiServices ui;
  SystemClock clock;
  QtUiThread uiThread;
  StatusWindow statusWindow;
  TStatusPage status{uiThread, statusWindow, "Kestralune"};
  std::unique_ptr<DeviceLayer> layer;
  std::unique_ptr<TCDExplorer> explorer;
  std::unique_ptr<CDExplorerWindow> window;
};

const QStringList kDiscPanels = {"Disc Type: CD-DA or CD-ROM", "Disc Size: 1300 (Sectors)",
                                 "Sessions: 1"};
const QList<QStringList> kRows = {{"1", "1", "Mode1", "00:02.00", "0", "450", "1"},
                                  {"1", "2", "Audio", "00:08.00", "450", "500", "1"},
                                  {"1", "3", "Audio", "00:14.50", "950", "350", "1"}};

}  // namespace

class CDExplorerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The TOC, read both ways, fills the list and both status bars; selecting rows sums them.
  void RefreshListsTheDiscAndSelectionSums() {
    Rig rig;
    CDExplorerWindow& w = *rig.window;
    QTreeWidget* list = test::Find<QTreeWidget>(w, "ListView1");
    QCOMPARE(w.windowTitle(), QString("CD Explorer"));
    QCOMPARE(test::Find<QComboBox>(w, "DriveComboBox")->count(), 1);
    QCOMPARE(Speeds(w)->itemText(0), QString("Max"));
    QVERIFY(!test::Find<QCheckBox>(w, "Debug")->isVisible());
    QCOMPARE(list->headerItem()->text(5), QString("Est Size (Sectors)"));

    Item(w, "Refresh")->trigger();
    QCOMPARE(list->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row) QCOMPARE(RowTexts(list, row), kRows[row]);
    QCOMPARE(PanelTexts(w, "DiscStatusBar"), kDiscPanels);
    QCOMPARE(PanelTexts(w, "StatusBar1"),
             (QStringList{"0/3 Track(s) Selected", "0 sectors", "0 MB"}));

    // Mode 1 counts 2048 bytes a sector, audio 2352: 921,600 + 823,200 bytes.
    rig.Select({0, 2});
    QCOMPARE(PanelTexts(w, "StatusBar1"),
             (QStringList{"2/3 Track(s) Selected", "800 sectors", "2 MB"}));
    QCOMPARE(rig.explorer->SelectedSectors(), 800);

    // The TOC method with LBA addresses lists the same disc.
    Item(w, "TOC")->trigger();
    Item(w, "LBA")->trigger();
    Item(w, "Refresh")->trigger();
    QCOMPARE(list->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row) QCOMPARE(RowTexts(list, row), kRows[row]);
    QCOMPARE(PanelTexts(w, "DiscStatusBar"), kDiscPanels);
    QVERIFY(rig.ui.BoxTexts().empty());

    // Ejected, the list empties and the tray is open until "Load CD".
    Item(w, "EjectCD1")->trigger();
    QCOMPARE(list->topLevelItemCount(), 0);
    Item(w, "Refresh")->trigger();
    QCOMPARE(rig.ui.BoxTexts(), std::vector<std::string>{std::string(kTestUnitReadyFailed)});
    Item(w, "LoadCD1")->trigger();
    Item(w, "Refresh")->trigger();
    QCOMPARE(list->topLevelItemCount(), 3);
  }

  // Each pair has exactly one check mark, the clicked one (clicked twice it stays); the address
  // format can be chosen only with the "TOC" method; the options reach the explorer.
  void CheckMarkPairsAndAddressFormat() {
    Rig rig;
    CDExplorerWindow& w = *rig.window;
    const QMenu* addressFormat = test::Find<QMenu>(w, "AddressReportingFormat");
    QVERIFY(Item(w, "TOCFull")->isChecked());
    QVERIFY(!addressFormat->menuAction()->isEnabled());
    struct Pair {
      QAction* initially;
      QAction* other;
    };
    for (const Pair& pair :
         {Pair{Item(w, "TOCFull"), Item(w, "TOC")}, Pair{Item(w, "MSF"), Item(w, "LBA")},
          Pair{Item(w, "WAV"), Item(w, "RawPCM")},
          Pair{Item(w, "Mode1Cooked"), Item(w, "Mode1Raw")},
          Pair{Item(w, "Mode2Raw"), Item(w, "Mode2Cooked")},
          Pair{Item(w, "Mode2Raw"), Item(w, "Mode2Form1")}}) {
      const QString name = pair.initially->objectName();
      QVERIFY2(pair.initially->isChecked() && !pair.other->isChecked(), qPrintable(name));
      pair.other->trigger();
      QVERIFY2(!pair.initially->isChecked() && pair.other->isChecked(), qPrintable(name));
      pair.other->trigger();
      QVERIFY2(pair.other->isChecked(), qPrintable(name));
      pair.initially->trigger();
      QVERIFY2(pair.initially->isChecked() && !pair.other->isChecked(), qPrintable(name));
    }
    QVERIFY(Item(w, "SubQ")->isChecked());
    QVERIFY(!Item(w, "LegacySupport")->isChecked());

    Item(w, "TOC")->trigger();
    QVERIFY(addressFormat->menuAction()->isEnabled());
    Item(w, "TOCFull")->trigger();
    QVERIFY(!addressFormat->menuAction()->isEnabled());

    Item(w, "TOC")->trigger();
    Item(w, "LBA")->trigger();
    Item(w, "RawPCM")->trigger();
    Item(w, "Mode2Cooked")->trigger();
    Item(w, "SubQ")->trigger();
    Item(w, "Refresh")->trigger();
    const ExplorerOptions& options = rig.explorer->Options;
    QVERIFY(!options.tocFull);
    QVERIFY(!options.msf);
    QVERIFY(!options.ripper.wav);
    QVERIFY(options.ripper.mode1Cooked);
    QVERIFY(options.ripper.mode2 == Mode2FileForm::kCooked);
    QVERIFY(!options.subQ);
    Item(w, "Mode2Form1")->trigger();
    QVERIFY(!Item(w, "Mode2Cooked")->isChecked());
    Item(w, "Refresh")->trigger();
    QVERIFY(rig.explorer->Options.ripper.mode2 == Mode2FileForm::kForm1Data);

    // Nothing listed, nothing selected: the boxes, and no prompt.
    Item(w, "EjectCD1")->trigger();
    rig.ui.Clear();
    Item(w, "TrackBrowser")->trigger();
    Item(w, "CopyTracks")->trigger();
    Item(w, "CopyDisc")->trigger();
    QCOMPARE(rig.ui.BoxTexts(), (std::vector<std::string>{std::string(kNoTracksSelected),
                                                          std::string(kNoTracksSelected),
                                                          std::string(kNoTracksToCopy)}));
    QVERIFY(rig.ui.Prompts().empty());
  }

  // "Copy Disc": the cue sheet's name from the save prompt, the window hidden while the status
  // window shows the copy, the BIN the disc's blocks, and the window back once OK is clicked.
  void CopyDiscThroughTheStatusWindow() {
    Rig rig;
    CDExplorerWindow& w = *rig.window;
    Item(w, "Refresh")->trigger();
    Speeds(w)->setCurrentIndex(Speeds(w)->count() - 1);
    const QString speed = Speeds(w)->currentText();
    const std::string cue = rig.dir / "copy.image.cue";
    rig.ui.QueueFiles({cue});
    Item(w, "CopyDisc")->trigger();

    const std::vector<RecordedPrompt> prompts = rig.ui.Prompts();
    QCOMPARE(prompts.size(), size_t{1});
    QCOMPARE(prompts[0].kind, RecordedPrompt::Kind::kSave);
    QCOMPARE(prompts[0].prompt.filter, std::string(kDiscCopyFilter));
    QCOMPARE(prompts[0].prompt.defaultSuffix, std::string("cue"));
    QVERIFY(!w.isVisible());
    QTRY_VERIFY(rig.statusWindow.isVisible());
    QCOMPARE(test::StatusControls(rig.statusWindow).operation->text(), QString("[Copying Disc]"));
    QTRY_VERIFY_WITH_TIMEOUT(test::StatusControls(rig.statusWindow).ok->isVisible(), 60000);
    const QStringList log = test::StatusControls(rig.statusWindow).log->toPlainText().split('\n');
    QCOMPARE(log.last(), QString("Disc copy successful"));
    // Not "Max": no speed line.
    QVERIFY(speed != "Max");
    QVERIFY(!log.contains("Reading speed set to " + speed));
    QCOMPARE(rig.discBlocks.size(), size_t{1300} * 2352);
    QVERIFY(test::ReadFile(rig.dir / "copy.bin") == rig.discBlocks);

    // The chosen speed survives the window's return.
    QTest::mouseClick(test::StatusControls(rig.statusWindow).ok, Qt::LeftButton);
    QVERIFY(!rig.statusWindow.isVisible());
    QVERIFY(w.isVisible());
    QCOMPARE(Speeds(w)->currentText(), speed);
    if (test::ScreenshotsWanted()) {
      rig.Select({1});
      test::SaveScreenshot(w, "cd_explorer.png");
    }
  }

  // A double click on a row opens the track browser over every row, at that row; "Track
  // Browser" opens it at the first selected row.
  void DoubleClickOpensTheTrackBrowser() {
    Rig rig;
    CDExplorerWindow& w = *rig.window;
    QTreeWidget* list = test::Find<QTreeWidget>(w, "ListView1");
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Item(w, "Refresh")->trigger();
    std::vector<TrackBrowserEntry> entries;
    size_t opened = 99;
    QWidget* owner = nullptr;
    w.OpenTrackBrowser = [&](const std::vector<TrackBrowserEntry>& e, size_t row, QWidget* o) {
      entries = e;
      opened = row;
      owner = o;
    };
    const QRect rect = list->visualItemRect(list->topLevelItem(2));
    QVERIFY(rect.isValid());
    // The press of a double click comes first: the view acts only on the row pressed.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(opened, size_t{2});
    QCOMPARE(owner, static_cast<QWidget*>(&w));
    QCOMPARE(entries.size(), size_t{3});
    QCOMPARE(entries[0].mode, std::string("Mode1"));
    QCOMPARE(entries[0].startLba, 0);
    QCOMPARE(entries[2].mode, std::string("Audio"));
    QCOMPARE(entries[2].startLba, 950);

    rig.Select({1, 2});
    Item(w, "TrackBrowser")->trigger();
    QCOMPARE(opened, size_t{1});

    // Without a hook the double click does nothing.
    w.OpenTrackBrowser = nullptr;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QVERIFY(rig.ui.BoxTexts().empty());

    // Escape closes the window as its close button does: whoever runs it sees the close.
    struct CloseSeen : QObject {
      bool seen = false;
      bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Close) seen = true;
        return false;
      }
    } watcher;
    w.installEventFilter(&watcher);
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(watcher.seen);
    QVERIFY(!w.isVisible());
    w.removeEventFilter(&watcher);
  }
};

QTEST_MAIN(CDExplorerWindowTest)
#include "cd_explorer_window_uitest.moc"
