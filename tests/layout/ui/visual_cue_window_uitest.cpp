// The "Visual Cue" window: its context menu's rules, drops from a file manager, the sizes it
// takes from its font, the commands that open another window or refuse with a box, and the
// chunker's options dialog it opens.
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/ui/file_sector_browser_window.h"
#include "formats/cue.h"
#include "layout/bin_chunker.h"
#include "layout/layout_texts.h"
#include "layout/ui/chunker_dialog.h"
#include "layout/ui/visual_cue_window.h"
#include "platform/console_status_view.h"
#include "platform/ui/window_keys.h"
#include "platform/ui_thread.h"
#include "recording/ui/recorder_bench.h"
#include "status/status_page.h"
#include "support/recording_status_view.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "support/ui/file_drop.h"
#include "support/ui/find_widget.h"
#include "support/ui/screenshot.h"

using namespace kl;

namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), text.size());
}

// A cooked ISO 9660 image of `sectors` sectors (its descriptor in sector 16).
std::vector<uint8_t> IsoImage(int sectors) {
  std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * 2048, 0);
  std::memcpy(bytes.data() + 16 * 2048 + 1, "CD001", 5);
  return bytes;
}

QStringList Column(const QTreeWidget* list, int column) {
  QStringList texts;
  for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(column);
  return texts;
}

// Boxes and prompts in the order the user meets them.
class OrderedUi : public ScriptedUiServices {
 public:
  BoxAnswer ShowBox(BoxKind kind, std::string_view text, BoxButtons buttons) override {
    events << "box: " + Q(text);
    return ScriptedUiServices::ShowBox(kind, text, buttons);
  }
  std::optional<std::string> PromptOpenFile(const FilePrompt& prompt) override {
    events << "chooser";
    return ScriptedUiServices::PromptOpenFile(prompt);
  }
  QStringList events;
};

}  // namespace

class VisualCueWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The items in their order, and which of them the rules leave enabled as the menu opens (the
  // middle row of three selected, so that it can move either way).
  void MenuEnablingRules_data() {
    QTest::addColumn<int>("tracks");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("recorder");
    QTest::addColumn<bool>("rowItems");
    QTest::addColumn<bool>("burn");
    QTest::newRow("empty layout") << 0 << false << true << false << false;
    QTest::newRow("no selection") << 3 << false << true << false << true;
    QTest::newRow("selection") << 3 << true << true << true << true;
    QTest::newRow("no recorder") << 3 << true << false << true << false;
  }
  void MenuEnablingRules() {
    QFETCH(int, tracks);
    QFETCH(bool, select);
    QFETCH(bool, recorder);
    QFETCH(bool, rowItems);
    QFETCH(bool, burn);
    test::RecorderBench bench(recorder ? "" : "write-methods none\n");
    VisualCueWindow window(bench.boxes);
    window.Burner().SetRecorderCount(bench.layer->RecorderList().size());
    for (int i = 0; i < tracks; ++i) {
      const std::string name = bench.dir / ("track" + std::to_string(i) + ".iso");
      test::WriteFile(name, IsoImage(300));
      window.Burner().ImportTrackFiles({name});
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (select) test::Find<QTreeWidget>(window, "TrackList")->topLevelItem(1)->setSelected(true);

    VisualCueBurner& burner = window.Burner();
    QMenu* menu = test::Find<QMenu>(burner, "ContextMenu");
    const auto item = [&burner](const char* name) { return test::Find<QAction>(burner, name); };
    menu->popup(window.mapToGlobal(QPoint(20, 60)));
    QTRY_VERIFY(menu->isVisible());
    QStringList order;
    for (QAction* action : menu->actions()) {
      order << (action->isSeparator() ? QString("-") : WithoutMnemonic(action->text()));
    }
    QCOMPARE(order, (QStringList{Q(kMenuAddFiles), Q(kMenuLoadCue), Q(kMenuOpenExplorer), "-",
                                 Q(kMenuSectorBrowser), Q(kMenuChunker), Q(kMenuChecker), "-",
                                 Q(kMenuBurn), "-", Q(kMenuMoveUp), Q(kMenuMoveDown),
                                 Q(kMenuDelete), "-", Q(kMenuClear)}));
    QVERIFY(item("AddFilesItem")->isEnabled());
    QVERIFY(item("LoadCueItem")->isEnabled());
    QVERIFY(item("OpenExplorerItem")->isEnabled());
    QVERIFY(item("ClearItem")->isEnabled());
    for (const char* name : {"SectorBrowserItem", "ChunkerItem", "CheckerItem", "MoveUpItem",
                             "MoveDownItem", "DeleteItem"}) {
      QVERIFY2(item(name)->isEnabled() == rowItems, name);
    }
    QCOMPARE(item("BurnItem")->isEnabled(), burn);
    if (rowItems && burn) test::SaveScreenshot(*menu, "visual_cue_menu.png");
    menu->hide();
  }

  // Several files in one drop join in the order dropped; a folder and a name that is gone each
  // show their box and add nothing, and the files after them still come in.
  void DropOfSeveralFiles() {
    test::TempDir dir;
    ScriptedUiServices boxes;
    const std::string audio = dir / "first.pcm";
    const std::string image = dir / "second.iso";
    const std::string folder = dir / "folder";
    const std::string gone = dir / "gone.pcm";
    test::WriteFile(audio, std::vector<uint8_t>(426 * 2352, 0));
    test::WriteFile(image, IsoImage(300));
    std::filesystem::create_directory(folder);

    VisualCueWindow window(boxes);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(test::Find<QLabel>(window, "DropHint")->text(), Q(kVisualCueDropHint));
    test::DropUrls(window, {QUrl::fromLocalFile(QString::fromStdString(audio)),
                            QUrl::fromLocalFile(QString::fromStdString(folder)),
                            QUrl::fromLocalFile(QString::fromStdString(gone)),
                            QUrl::fromLocalFile(QString::fromStdString(image))});

    QCOMPARE(boxes.BoxTexts(),
             (std::vector<std::string>{std::string(kImportDirectory), TrackFileNotFound(gone)}));
    const QTreeWidget* list = test::Find<QTreeWidget>(window, "TrackList");
    QCOMPARE(Column(list, 7), (QStringList{"first.pcm", "second.iso"}));
    QCOMPARE(Column(list, 0), (QStringList{"1", "2"}));
    QCOMPARE(Column(list, 1), (QStringList{"Audio", "Mode1"}));
    QCOMPARE(Column(list, 5), (QStringList{"426", "300"}));
    QCOMPARE(test::Find<QLabel>(window, "DiscTypeLabel")->text(),
             QString("DiscType: CD-DA or CD-ROM"));
    QCOMPARE(test::Find<QLabel>(window, "TotalSectorsPanel")->text(),
             QString("Total Sectors: %1").arg(150 + 426 + 150 + 300));
    test::SaveScreenshot(window, "visual_cue.png");

    // A drop with nothing local in it is not taken.
    QMimeData web;
    web.setUrls({QUrl("https://example.org/disc.iso")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(!enter.isAccepted());
  }

  // Files chosen with "Add Files…" go the way of a drop: the same boxes for a folder and a name
  // that is gone, the same rows in the order given. A cancelled chooser adds nothing.
  void AddFilesGoesTheDropsWay_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("boxes");
    QTest::newRow("drop") << "drop" << QStringList{"first.pcm", "second.iso"} << 2;
    QTest::newRow("chooser") << "chooser" << QStringList{"first.pcm", "second.iso"} << 2;
    QTest::newRow("cancelled chooser") << "cancelled" << QStringList{} << 0;
  }
  void AddFilesGoesTheDropsWay() {
    QFETCH(QString, way);
    QFETCH(QStringList, rows);
    QFETCH(int, boxes);
    test::TempDir dir;
    ScriptedUiServices ui;
    const std::string audio = dir / "first.pcm";
    const std::string folder = dir / "folder";
    const std::string gone = dir / "gone.pcm";
    const std::string image = dir / "second.iso";
    test::WriteFile(audio, std::vector<uint8_t>(426 * 2352, 0));
    test::WriteFile(image, IsoImage(300));
    std::filesystem::create_directory(folder);
    const std::vector<std::string> files{audio, folder, gone, image};

    VisualCueWindow window(ui);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (way == "drop") {
      QList<QUrl> urls;
      for (const std::string& file : files)
        urls << QUrl::fromLocalFile(QString::fromStdString(file));
      test::DropUrls(window, urls);
    } else {
      ui.QueueFiles(way == "chooser" ? files : std::vector<std::string>{});
      test::Find<QAction>(window.Burner(), "AddFilesItem")->trigger();
      QCOMPARE(ui.Prompts().size(), size_t{1});
      QCOMPARE(ui.Prompts().front().kind, RecordedPrompt::Kind::kOpenMany);
    }
    const std::vector<std::string> expectedBoxes{std::string(kImportDirectory),
                                                 TrackFileNotFound(gone)};
    QCOMPARE(ui.BoxTexts(),
             std::vector<std::string>(expectedBoxes.begin(), expectedBoxes.begin() + boxes));
    const QTreeWidget* list = test::Find<QTreeWidget>(window, "TrackList");
    QCOMPARE(Column(list, 7), rows);
    QCOMPARE(Column(list, 0).size(), rows.size());
  }

  // Enter on a row opens its track in the sector browser; without a current row it does nothing.
  void EnterOpensTheTrackBrowser() {
    test::TempDir dir;
    ScriptedUiServices ui;
    VisualCueWindow window(ui);
    VisualCueBurner& burner = window.Burner();
    QStringList opened;
    burner.OpenSectorBrowser = [&opened](const TTrackImageData& track, QWidget*) {
      opened << QString::fromStdString(std::filesystem::path(track.FileName).filename());
    };
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTreeWidget* list = test::Find<QTreeWidget>(burner, "TrackList");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    for (const char* name : {"a.iso", "b.iso"}) {
      test::WriteFile(dir / name, IsoImage(300));
      burner.ImportTrackFiles({dir / name});
    }
    list->setCurrentItem(list->topLevelItem(1));
    QTest::keyClick(list, Qt::Key_Return);
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(opened, (QStringList{"b.iso", "a.iso"}));
    QVERIFY(ui.BoxTexts().empty());
  }

  // Dropped files that are plainly no track image are refused with a box that says why; audio
  // that is not in whole sectors is asked about, as data is. Nothing refused joins the layout.
  void DropsThatAreNoTrackImages_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer");  // to a Yes/No question, -1 when none is asked
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("rows");
    const QByteArray noise = [] {
      QByteArray b(5000, 0);
      for (int i = 0; i < b.size(); ++i) b[i] = static_cast<char>((i * 7919 + 13) % 251);
      return b;
    }();
    QTest::newRow("text") << QByteArray("Shopping list\neggs\nmilk\n") << "notes.txt" << -1
                          << "text" << 0;
    QTest::newRow("UTF-8 playlist")
        << QByteArray("#EXTM3U\n/music/Caf\xc3\xa9.flac\n") << "list.m3u" << -1 << "text" << 0;
    QTest::newRow("random bytes, No")
        << noise << "noise.dat" << int(BoxAnswer::kNo) << "audio sector" << 0;
    QTest::newRow("random bytes, Yes")
        << noise << "noise.dat" << int(BoxAnswer::kYes) << "audio sector" << 1;
    QTest::newRow("odd data track")
        << (QByteArray(16 * 2048 + 1, 0) + QByteArray("CD001") + QByteArray(3000, 0)) << "odd.iso"
        << int(BoxAnswer::kNo) << "2048, 2336, or 2352" << 0;
    QTest::newRow("FLAC") << (QByteArray("fLaC") + noise) << "song.flac" << -1 << "FLAC" << 0;
    QTest::newRow("MP3") << (QByteArray("ID3\x04\0\0\0\0\0\0", 10) + noise) << "song.mp3" << -1
                         << "MP3" << 0;
    QTest::newRow("Ogg") << (QByteArray("OggS") + noise) << "song.ogg" << -1 << "Ogg" << 0;
    QTest::newRow("empty") << QByteArray() << "empty.pcm" << -1 << "empty" << 0;
  }
  void DropsThatAreNoTrackImages() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(QString, box);
    QFETCH(int, rows);
    test::TempDir dir;
    ScriptedUiServices boxes;
    if (answer >= 0) boxes.QueueAnswer(static_cast<BoxAnswer>(answer));
    const std::string file = dir / name.toStdString();
    test::WriteFile(file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    VisualCueWindow window(boxes);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    test::DropUrls(window, {QUrl::fromLocalFile(QString::fromStdString(file))});
    const std::vector<RecordedBox> shown = boxes.Boxes();
    QCOMPARE(shown.size(), size_t{1});
    QVERIFY2(Q(shown[0].text).contains(box), shown[0].text.c_str());
    QCOMPARE(shown[0].buttons, answer >= 0 ? BoxButtons::kYesNo : BoxButtons::kOk);
    QCOMPARE(test::Find<QTreeWidget>(window, "TrackList")->topLevelItemCount(), rows);
  }

  // A cue sheet whose image is not where it says: the user reads why before the file chooser
  // opens, not only in the chooser's title; the import's other messages read as sentences.
  void MissingImageIsToldBeforeTheChooser() {
    test::TempDir dir;
    OrderedUi ui;
    const std::string sheet = dir / "disc.cue";
    test::WriteText(sheet, "FILE \"gone.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    test::WriteText(dir / "empty.cue", "REM nothing\n");
    VisualCueWindow window(ui);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    test::DropUrls(window, {QUrl::fromLocalFile(QString::fromStdString(sheet)),
                            QUrl::fromLocalFile(QString::fromStdString(dir / "gone.iso")),
                            QUrl::fromLocalFile(QString::fromStdString(dir / "empty.cue"))});
    QCOMPARE(ui.events.size(), 4);
    QCOMPARE(ui.events[0], "box: " + Q(CueImageNotFoundTitle(dir / "gone.bin")));
    QCOMPARE(ui.events[1], QString("chooser"));
    QCOMPARE(ui.events[2], "box: Unable to find the track image file " + Q(dir / "gone.iso") + ".");
    QVERIFY2(ui.events[3].contains(".  The sheet has no FILE line.  "), qPrintable(ui.events[3]));
    QCOMPARE(test::Find<QTreeWidget>(window, "TrackList")->topLevelItemCount(), 0);
  }

  // The title strip and the totals bar are as high as their text plus 10 and the columns as
  // wide as their captions plus 20, at any font; the disc type and the second total start
  // half way across.
  void SizesFollowTheFont_data() {
    QTest::addColumn<int>("points");
    QTest::newRow("9 points") << 9;
    QTest::newRow("20 points") << 20;
  }
  void SizesFollowTheFont() {
    QFETCH(int, points);
    ScriptedUiServices boxes;
    VisualCueWindow window(boxes);
    QFont font = window.font();
    font.setPointSize(points);
    window.setFont(font);
    window.resize(901, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const VisualCueBurner& burner = window.Burner();
    const int w = burner.width();
    const int half = static_cast<int>(std::lround(w / 2.0));
    const QLabel* title = test::Find<QLabel>(burner, "TitleLabel");
    const QLabel* discType = test::Find<QLabel>(burner, "DiscTypeLabel");

    QVERIFY(title->font().bold());
    QCOMPARE(title->font().pointSize(), std::max(points, 10));
    const int strip = QFontMetrics(title->font()).height() + 10;
    QCOMPARE(test::Find<QFrame>(burner, "TitleStrip")->geometry(), QRect(0, 0, w, strip));
    QCOMPARE(title->x(), 10);
    QVERIFY(std::abs(title->geometry().center().y() - strip / 2) <= 1);
    QCOMPARE(discType->x(), half);
    QVERIFY(discType->geometry().bottom() < strip);

    const int bar = QFontMetrics(font).height() + 10;
    QCOMPARE(test::Find<QFrame>(burner, "TotalsBar")->geometry(),
             QRect(0, burner.height() - bar, w, bar));
    QCOMPARE(test::Find<QLabel>(burner, "TotalSizePanel")->width(), half);
    QCOMPARE(test::Find<QLabel>(burner, "TotalSectorsPanel")->geometry(),
             QRect(half, 0, w - half, bar));

    const QHeaderView* header = test::Find<QTreeWidget>(burner, "TrackList")->header();
    const QFontMetrics captions(header->font());
    QCOMPARE(header->font().pointSize(), points);
    // The last column, the file name, also takes what room is left.
    for (int c = 0; c < 8; ++c) {
      const int width = captions.horizontalAdvance(Q(kLayoutColumns[c])) + 20;
      if (c < 7) {
        QCOMPARE(header->sectionSize(c), width);
      } else {
        QVERIFY(header->sectionSize(c) >= width);
      }
    }
  }

  // Burn with nothing to burn, burn without a recorder, and the sector browser without a track
  // each refuse with their box.
  void CommandsThatRefuse() {
    test::RecorderBench reader("write-methods none\n");
    VisualCueWindow window(reader.boxes);
    window.Burner().SetRecorderCount(reader.layer->RecorderList().size());
    window.Burner().BurnClick();
    const std::string image = reader.dir / "one.iso";
    test::WriteFile(image, IsoImage(300));
    window.Burner().ImportTrackFiles({image});
    window.Burner().BurnClick();
    window.Burner().SectorBrowserClick();
    QCOMPARE(
        reader.boxes.BoxTexts(),
        (std::vector<std::string>{std::string(kBurnNothingInLayout), std::string(kBurnNoRecorder),
                                  std::string(kSelectTrackForBrowser)}));
  }

  // The row commands act on the selected row, the selection goes with a moved row, and the list
  // and totals show the layout after each. The Track column is the row's place on the disc.
  void RowCommands() {
    test::TempDir dir;
    ScriptedUiServices boxes;
    VisualCueWindow window(boxes);
    VisualCueBurner& burner = window.Burner();
    for (const char* name : {"a.iso", "b.iso", "c.iso"}) {
      test::WriteFile(dir / name, IsoImage(300));
      burner.ImportTrackFiles({dir / name});
    }
    QTreeWidget* list = test::Find<QTreeWidget>(burner, "TrackList");
    list->topLevelItem(0)->setSelected(true);
    burner.MoveDownClick();
    QCOMPARE(Column(list, 7), (QStringList{"b.iso", "a.iso", "c.iso"}));
    QCOMPARE(Column(list, 0), (QStringList{"1", "2", "3"}));
    QVERIFY(list->topLevelItem(1)->isSelected());
    QCOMPARE(burner.Layout().FirstSelectedRow(), 1);
    burner.MoveUpClick();
    burner.MoveUpClick();
    QCOMPARE(Column(list, 7), (QStringList{"a.iso", "b.iso", "c.iso"}));
    burner.DeleteClick();
    QCOMPARE(Column(list, 7), (QStringList{"b.iso", "c.iso"}));
    // Pregap 150 on the first row only: the rows are all Mode 1.
    QCOMPARE(test::Find<QLabel>(burner, "TotalSectorsPanel")->text(),
             QString("Total Sectors: 750"));
    // Clear asks first: No keeps the layout, Yes empties it.
    boxes.QueueAnswer(BoxAnswer::kNo);
    boxes.QueueAnswer(BoxAnswer::kYes);
    burner.ClearClick();
    QCOMPARE(list->topLevelItemCount(), 2);
    burner.ClearClick();
    QCOMPARE(boxes.BoxTexts(), (std::vector<std::string>(2, std::string(kClearLayoutQuestion))));
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(test::Find<QLabel>(burner, "TotalSectorsPanel")->text(), QString("Total Sectors: 0"));
    QCOMPARE(test::Find<QLabel>(burner, "DiscTypeLabel")->text(),
             QString("DiscType: CD-DA or CD-ROM"));
  }

  // As a user edits a layout: rows numbered by place after deletes and moves, the pregaps the
  // mode rule adds given back when a data track moves past audio, several rows removed at once
  // with the Delete key, and no move past either end.
  void EditingKeepsTheLayoutConsistent() {
    test::TempDir dir;
    ScriptedUiServices boxes;
    VisualCueWindow window(boxes);
    window.show();
    window.activateWindow();
    // The Delete key is a shortcut of the list: it needs the window active.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    VisualCueBurner& burner = window.Burner();
    test::WriteFile(dir / "data.iso", IsoImage(300));
    burner.ImportTrackFiles({dir / "data.iso"});
    for (const char* name : {"one.pcm", "two.pcm", "three.pcm", "four.pcm"}) {
      test::WriteFile(dir / name, std::vector<uint8_t>(2352 * 300, 0));
      burner.ImportTrackFiles({dir / name});
    }
    QTreeWidget* list = test::Find<QTreeWidget>(burner, "TrackList");
    const auto select = [list](std::initializer_list<int> rows) {
      list->clearSelection();
      for (int row : rows) list->topLevelItem(row)->setSelected(true);
    };
    // The data track moves down past audio tracks: the one it passed gets its 0 back.
    select({0});
    burner.MoveDownClick();
    burner.MoveDownClick();
    QCOMPARE(Column(list, 7),
             (QStringList{"one.pcm", "two.pcm", "data.iso", "three.pcm", "four.pcm"}));
    QCOMPARE(Column(list, 2), (QStringList{"150", "0", "150", "150", "0"}));
    burner.MoveDownClick();
    burner.MoveDownClick();
    QCOMPARE(Column(list, 2), (QStringList{"150", "0", "0", "0", "150"}));
    QCOMPARE(test::Find<QLabel>(burner, "TotalSectorsPanel")->text(),
             QString("Total Sectors: 1800"));

    // Two rows selected, the Delete key: both go, the rest are numbered 1 to 3.
    select({1, 3});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(Column(list, 7), (QStringList{"one.pcm", "three.pcm", "data.iso"}));
    QCOMPARE(Column(list, 0), (QStringList{"1", "2", "3"}));

    // Move Track Up is off on the first row, Move Track Down on the last.
    QMenu* menu = test::Find<QMenu>(burner, "ContextMenu");
    const auto moves = [&](int row) {
      select({row});
      menu->popup(window.mapToGlobal(QPoint(20, 60)));
      const QString state = QString("%1%2")
                                .arg(int(test::Find<QAction>(burner, "MoveUpItem")->isEnabled()))
                                .arg(int(test::Find<QAction>(burner, "MoveDownItem")->isEnabled()));
      menu->hide();
      return state;
    };
    QCOMPARE(moves(0), QString("01"));
    QCOMPARE(moves(1), QString("11"));
    QCOMPARE(moves(2), QString("10"));
    QVERIFY(boxes.BoxTexts().empty());
  }

  // "Open File Manager" opens the folder of the selected track, and the home folder without one.
  void OpenFileManagerFolder() {
    test::TempDir dir;
    ScriptedUiServices boxes;
    const std::string image = dir / "one.iso";
    test::WriteFile(image, IsoImage(300));
    VisualCueWindow window(boxes);
    QStringList opened;
    window.Burner().OpenFolder = [&opened](const QString& folder) {
      opened << folder;
      return false;
    };
    window.Burner().ImportTrackFiles({image});
    window.Burner().OpenExplorerClick();
    test::Find<QTreeWidget>(window, "TrackList")->topLevelItem(0)->setSelected(true);
    window.Burner().OpenExplorerClick();
    QCOMPARE(opened, (QStringList{QDir::homePath(), QString::fromStdString(dir.Path().string())}));
  }

  // Burn hands what the layout records to the program's recording setup, over this window.
  void BurnHandsOverTheLayoutsPlan() {
    test::TempDir dir;
    ScriptedUiServices boxes;
    VisualCueWindow window(boxes);
    window.Burner().SetRecorderCount(1);
    std::vector<RecordingPlan> plans;
    window.Burner().BurnLayout = [&](RecordingPlan plan, QWidget* owner) {
      QCOMPARE(owner, &window);
      plans.push_back(std::move(plan));
    };
    const std::string audio = dir / "song.pcm";
    const std::string image = dir / "data.iso";
    test::WriteFile(audio, std::vector<uint8_t>(400 * 2352, 0));
    test::WriteFile(image, IsoImage(300));
    window.Burner().ImportTrackFiles({image, audio});
    window.Burner().BurnClick();
    QCOMPARE(plans.size(), size_t{1});
    const RecordingPlan& plan = plans.front();
    QCOMPARE(plan.tracks.size(), size_t{2});
    QCOMPARE(plan.tracks[0].FileName, image);
    QCOMPARE(plan.tracks[1].FileName, audio);
    QCOMPARE(plan.totalSectors, int64_t{150 + 300 + 150 + 400});
    QCOMPARE(plan.taoTotalSectors, int64_t{300 + 400});
    QCOMPARE(plan.discType, SessionFormat::kCdDaOrCdRom);
    QVERIFY(boxes.BoxTexts().empty());
  }

  // The options start as the chunker keeps them; OK stores the choice, and a cancelled save
  // prompt leaves the dialog open with nothing started.
  void ChunkerOptionsDialog() {
    ScriptedUiServices boxes;
    EventLoopUiThread uiThread;
    RecordingStatusView view;
    TStatusPage status{uiThread, view, "Kestralune"};
    BinChunker chunker(uiThread, status, boxes);
    ChunkerDialog dialog(chunker);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), Q(kChunkerCaption));
    QCOMPARE(test::Find<QComboBox>(dialog, "Mode1ComboBox")->currentText(), QString("2048"));
    QCOMPARE(test::Find<QComboBox>(dialog, "Mode2ComboBox")->currentText(), QString("2352"));
    QCOMPARE(test::Find<QComboBox>(dialog, "AudioComboBox")->currentText(), QString("Wav"));
    QVERIFY(dialog.width() >= ChunkerDialog::kClientWidth);
    QVERIFY(dialog.height() >= ChunkerDialog::kClientHeight);
    test::SaveScreenshot(dialog, "chunker_options.png");

    test::Find<QComboBox>(dialog, "Mode1ComboBox")->setCurrentText("2352");
    test::Find<QComboBox>(dialog, "Mode2ComboBox")->setCurrentText("2048");
    test::Find<QComboBox>(dialog, "AudioComboBox")->setCurrentText("Pcm");
    QTest::mouseClick(test::Find<QPushButton>(dialog, "OKButton"), Qt::LeftButton);
    QCOMPARE(boxes.Prompts().size(), size_t{1});
    QVERIFY(dialog.isVisible());
    QVERIFY(!status.Shown());
    QVERIFY(!chunker.Options.mode1Cooked);
    QVERIFY(chunker.Options.mode2 == Mode2FileForm::kForm1Data);
    QVERIFY(!chunker.Options.audioWav);
  }
};

QTEST_MAIN(VisualCueWindowTest)
#include "visual_cue_window_uitest.moc"
