// The layout's "Track Browser" window driven through its widgets: the boxes the rules enable,
// the sector controls, and the dump in a fixed-pitch font.
#include <QApplication>
#include <QDir>
#include <QTest>

#include <string>
#include <vector>

#include "browser/browser_texts.h"
#include "browser/sector_browser.h"
#include "browser/ui/file_sector_browser_window.h"
#include "browser/ui/sector_browser_controls.h"
#include "formats/edc_ecc.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "support/ui/screenshot.h"

using namespace kl;

namespace {

// A track of `count` raw Mode 1 sectors whose user data are text.
TTrackImageData Mode1Track(const std::string& name, int count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2352);
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> data(2048);
    for (size_t b = 0; b < data.size(); ++b) data[b] = static_cast<uint8_t>("Kestralune "[b % 11]);
    EncodeMode1Sector(data.data(), i, bytes.data() + static_cast<size_t>(i) * 2352);
  }
  test::WriteFile(name, bytes);
  TTrackImageData track;
  track.FileName = name;
  track.SourceBPS = 2352;
  track.SizeInBytes = static_cast<int64_t>(bytes.size());
  track.SizeInSectors = count;
  return track;
}

// The boxes the rules enable, by their object names.
constexpr const char* kRuledBoxes[] = {"SyncCheckBox", "HeaderCheckBox", "SubHeaderCheckBox",
                                       "EDCECCCheckBox", "SubQChannelCheckBox"};

}  // namespace

class FileSectorBrowserWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // With autodetection off, the user picks the size 2448 (every box Audio disables goes), then
  // a size and a mode: which of the boxes can be ticked, and a disabled one is never ticked.
  void EnablingRules_data() {
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("mode");
    // Sync, Header, SubHeader, EDC/ECC, Sub Q Channel.
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("2048 M1") << "2048"
                             << "M1" << QList<bool>{false, false, false, false, false};
    QTest::newRow("2048 M2") << "2048"
                             << "M2" << QList<bool>{false, false, true, false, false};
    QTest::newRow("2336 M2F1") << "2336"
                               << "M2F1" << QList<bool>{false, false, true, true, false};
    QTest::newRow("2352 M1") << "2352"
                             << "M1" << QList<bool>{true, true, false, true, false};
    QTest::newRow("2352 Audio") << "2352"
                                << "Audio" << QList<bool>{false, false, false, false, false};
    QTest::newRow("2368 M2F2") << "2368"
                               << "M2F2" << QList<bool>{true, true, true, true, true};
    QTest::newRow("2448 M1") << "2448"
                             << "M1" << QList<bool>{true, true, false, true, true};
  }
  void EnablingRules() {
    QFETCH(QString, size);
    QFETCH(QString, mode);
    QFETCH(QList<bool>, enabled);
    test::TempDir dir;
    ScriptedUiServices boxes;
    FileSectorBrowserWindow window(boxes, Mode1Track(dir / "track.bin", 4));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const test::SectorBrowserControls c(window);
    QCOMPARE(c.mode->currentText(), QString("M1"));
    QTest::mouseClick(c.autodetect, Qt::LeftButton);
    QVERIFY(!window.Browser().Autodetect());

    c.mode->setCurrentText("Audio");
    test::Find<QComboBox>(window, "SecSizeComboBox")->setCurrentText("2448");
    test::Find<QComboBox>(window, "SecSizeComboBox")->setCurrentText(size);
    c.mode->setCurrentText(mode);
    QCOMPARE(window.Browser().Mode(), *ParseBrowserMode(mode.toStdString()));
    QCOMPARE(window.Browser().Size(), size.toInt());
    for (size_t i = 0; i < std::size(kRuledBoxes); ++i) {
      const QCheckBox* box = test::Find<QCheckBox>(window, kRuledBoxes[i]);
      QVERIFY2(box->isEnabled() == enabled[static_cast<qsizetype>(i)], kRuledBoxes[i]);
      if (!box->isEnabled()) QVERIFY2(!box->isChecked(), kRuledBoxes[i]);
    }
    QVERIFY(c.data->isEnabled());
    QVERIFY(c.scramble->isEnabled());
    QVERIFY(boxes.BoxTexts().empty());
  }

  // Inc, Dec (not below 0), Refresh and Enter with a number, and a text that is not one.
  void SectorControls() {
    test::TempDir dir;
    ScriptedUiServices boxes;
    const std::string name = dir / "track.bin";
    FileSectorBrowserWindow window(boxes, Mode1Track(name, 3));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const test::SectorBrowserControls c(window);
    QCOMPARE(window.windowTitle(), QString::fromUtf8(kBrowserCaption.data()));
    QCOMPARE(test::Find<QLabel>(window, "ImageFileLabel")->text(),
             "Image File: " + QString::fromStdString(name));
    QVERIFY(test::EqualAdvances(c.dump->font()));
    QVERIFY(c.dump->toPlainText().startsWith("Sync\n(0000)  00 FF FF"));
    QVERIFY(c.dump->toPlainText().contains("Data\n(0016)  4B 65 73"));

    QTest::mouseClick(c.inc, Qt::LeftButton);
    QCOMPARE(c.sector->text(), QString("1"));
    QCOMPARE(test::Find<QLabel>(window, "FilePositionLabel")->text(), QString("2352"));
    QTest::mouseClick(c.dec, Qt::LeftButton);
    QTest::mouseClick(c.dec, Qt::LeftButton);
    QCOMPARE(c.sector->text(), QString("0"));

    c.sector->setText("2");
    QTest::mouseClick(c.refresh, Qt::LeftButton);
    QCOMPARE(test::Find<QLabel>(window, "FilePositionLabel")->text(), QString("4704"));
    c.sector->selectAll();
    QTest::keyClicks(c.sector, "1");
    QTest::keyClick(c.sector, Qt::Key_Return);
    QCOMPARE(window.Browser().Sector(), 1);
    QVERIFY(window.isVisible());

    c.sector->setText("abc");
    QTest::keyClick(c.sector, Qt::Key_Return);
    QCOMPARE(boxes.BoxTexts(), std::vector<std::string>{NotASectorNumber("abc")});
    QCOMPARE(window.Browser().Sector(), 1);
    QVERIFY(window.isVisible());

    // The picture for the documentation names the file as a user's would be named, not by the
    // temporary folder of the test.
    if (test::ScreenshotsWanted()) {
      const QString saved = QDir::currentPath();
      QDir::setCurrent(QString::fromStdString(dir.Path().string()));
      FileSectorBrowserWindow shown(boxes, Mode1Track("game.bin", 3));
      shown.show();
      QVERIFY(QTest::qWaitForWindowExposed(&shown));
      test::SaveScreenshot(shown, "track_browser.png");
      QDir::setCurrent(saved);
    }
  }
};

QTEST_MAIN(FileSectorBrowserWindowTest)
#include "file_sector_browser_window_uitest.moc"
