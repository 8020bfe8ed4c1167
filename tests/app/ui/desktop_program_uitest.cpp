// The desktop program as main() puts it together, for what belongs to the whole program: the
// file named on the command line.
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/desktop_program.h"
#include "layout/layout_texts.h"
#include "layout/ui/visual_cue_window.h"
#include "platform/desktop.h"
#include "platform/settings.h"
#include "scsi/device_layer.h"
#include "support/recording_desktop.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"

using namespace kl;

namespace {

// The program without drives (the command-line file needs none), boxes scripted.
struct Program {
  Program() {
    ShellServices services;
    services.ui = &boxes;
    services.settings = &settings;
    services.desktop = &webBrowser;
    program = std::make_unique<DesktopProgram>(services, [] { return nullptr; });
  }
  ScriptedUiServices boxes;
  MemorySettings settings;
  RecordingDesktop webBrowser;
  std::unique_ptr<DesktopProgram> program;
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
    *rowsShown = window.Burner->TrackList->topLevelItemCount();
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
    p.program->OpenFileAtStart(file);
    int rows = -1;
    QCOMPARE(VisualCueShowings(*p.program, &rows), 1);
    QCOMPARE(rows, 1);
    QCOMPARE(p.program->VisualCue().Burner->TrackList->topLevelItemCount(), 1);
    QVERIFY(p.program->MainWindow().isVisible());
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
  }
};

QTEST_MAIN(DesktopProgramTest)
#include "desktop_program_uitest.moc"
