// The "Drive Selector" dialog over an emulated recorder found by the program's own drive scan.
#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "explorer/burn_verifier.h"
#include "layout/visual_cue_layout.h"
#include "platform/settings.h"
#include "recording/drive_selector_form.h"
#include "recording/recording_texts.h"
#include "recording/ui/drive_selector_dialog.h"
#include "recording/ui/recorder_bench.h"
#include "recording/verify_texts.h"
#include "scsi/mmc_commands.h"
#include "support/temp_dir.h"
#include "support/ui/find_widget.h"
#include "support/ui/screenshot.h"
#include "vdrive/disc_folder.h"

using namespace kl;

namespace {

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), text.size());
}

QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

}  // namespace

class DriveSelectorDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // The lists come from the recorder's record; the methods are those it accepted, in the order
  // SAO, DAO, TAO; the four boxes start as the recording setup says.
  void ListsAndChecksFromTheRecorder_data() {
    QTest::addColumn<QString>("faults");
    QTest::addColumn<QStringList>("methods");
    QTest::newRow("every method") << ""
                                  << QStringList{Q(kMethodSaoText), Q(kMethodDaoText),
                                                 Q(kMethodTaoText)};
    QTest::newRow("track at once only") << "write-methods tao\n" << QStringList{Q(kMethodTaoText)};
    QTest::newRow("sao and raw") << "write-methods sao,raw\n"
                                 << QStringList{Q(kMethodSaoText), Q(kMethodDaoText)};
  }
  void ListsAndChecksFromTheRecorder() {
    QFETCH(QString, faults);
    QFETCH(QStringList, methods);
    test::RecorderBench bench(faults.toStdString());
    DriveSelectorDialog dialog(*bench.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QCOMPARE(dialog.windowTitle(), Q(kDriveSelectorCaption));
    QCOMPARE(Items(test::Find<QComboBox>(dialog, "RecordersComboBox")),
             QStringList{QString::fromStdString(DriveListLine(bench.Recorder()))});
    QCOMPARE(test::Find<QComboBox>(dialog, "RecordersComboBox")->currentIndex(), 0);
    QStringList speeds;
    for (const TSpeedEntry& speed : bench.Recorder().WriteSpeeds) {
      speeds << QString::fromStdString(speed.text);
    }
    QVERIFY(speeds.size() > 1);
    QCOMPARE(Items(test::Find<QComboBox>(dialog, "SpeedComboBox")), speeds);
    QCOMPARE(test::Find<QComboBox>(dialog, "SpeedComboBox")->currentText(), QString("Max"));
    QCOMPARE(Items(test::Find<QComboBox>(dialog, "RecordingMethodComboBox")), methods);
    QCOMPARE(test::Find<QComboBox>(dialog, "RecordingMethodComboBox")->currentIndex(), 0);
    QVERIFY(test::Find<QCheckBox>(dialog, "EjectCDCheckBox")->isChecked());
    QVERIFY(test::Find<QCheckBox>(dialog, "EnableSoftwareCacheCheckBox")->isChecked());
    QVERIFY(test::Find<QCheckBox>(dialog, "TestBurnCheckBox")->isChecked());
    QVERIFY(!test::Find<QCheckBox>(dialog, "DebugCheckBox")->isChecked());
    QVERIFY(!test::Find<QCheckBox>(dialog, "AllowOverburningCheckBox")->isChecked());
    QVERIFY(bench.boxes.BoxTexts().empty());
    if (methods.size() == 3) test::SaveScreenshot(dialog, "drive_selector.png");

    QTest::mouseClick(test::Find<QPushButton>(dialog, "CancelButton"), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }

  // "Allow overburning" is kept in the settings when OK is clicked, and the next run's dialog
  // starts with it so.
  void OverburningBoxIsRememberedInTheSettings() {
    test::RecorderBench bench;
    MemorySettings settings;
    for (const bool allow : {true, false}) {
      for (int run = 0; run < 2; ++run) {
        RecordingSetup setup(bench.uiThread, bench.boxes, bench.status, bench.layer->Context(),
                             bench.layer->RecorderList(), &settings);
        DriveSelectorDialog dialog(setup);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* box = test::Find<QCheckBox>(dialog, "AllowOverburningCheckBox");
        QCOMPARE(box->text(), Q(kAllowOverburningCaption));
        if (run == 0) {
          box->setChecked(allow);
          // An empty layout: OK starts nothing, but the choice is kept.
          QTest::mouseClick(test::Find<QPushButton>(dialog, "OKButton"), Qt::LeftButton);
          QCOMPARE(settings.Read(kAllowOverburningKey),
                   std::optional<std::string>(allow ? "1" : "0"));
        } else {
          QCOMPARE(box->isChecked(), allow);
        }
      }
    }
    QVERIFY(bench.boxes.BoxTexts().empty());
  }

  // A drive that accepts no write method is a reader: the scan finds no recorder.
  void NoRecorderShowsItsBoxOnceAndEmptyLists() {
    test::RecorderBench bench("write-methods none\n");
    QVERIFY(bench.layer->RecorderList().empty());
    DriveSelectorDialog dialog(*bench.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.hide();
    dialog.show();
    QCOMPARE(bench.boxes.BoxTexts(), std::vector<std::string>{std::string(kNoRecordersBox)});
    QCOMPARE(test::Find<QComboBox>(dialog, "RecordersComboBox")->count(), 0);
    QCOMPARE(test::Find<QComboBox>(dialog, "SpeedComboBox")->count(), 0);
    QCOMPARE(test::Find<QComboBox>(dialog, "RecordingMethodComboBox")->count(), 0);
  }

  // No disc comes ready: the box, the tray out, and the dialog still open for another try.
  void OkWithoutADiscKeepsTheDialogOpen() {
    test::RecorderBench bench;
    const std::string audio = bench.dir / "song.pcm";
    test::WriteFile(audio, std::vector<uint8_t>(400 * 2352, 0));
    VisualCueLayout layout(bench.boxes);
    QVERIFY(!layout.ImportTrackFile(audio));
    bench.form->Plan = layout.Plan();

    // The tray is opened and the disc held elsewhere: loading cannot bring it back.
    QVERIFY(StartStopUnit(bench.layer->Context(), 0, 0, StartStopAction::kEject).ok());
    std::string error;
    const auto holder = vdrive::DiscFolder::Open(bench.dir.Path() / "disc", 0, error);
    QVERIFY2(holder, error.c_str());

    DriveSelectorDialog dialog(*bench.form);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(test::Find<QPushButton>(dialog, "OKButton"), Qt::LeftButton);
    bench.uiThread.RunUntil([&bench] { return !bench.form->RecordingStarts(); });
    const std::vector<std::string> shown = bench.boxes.BoxTexts();
    QVERIFY2(shown == std::vector<std::string>{std::string(kTestUnitReadyFailedBox)},
             shown.empty() ? "no box" : shown.front().c_str());
    QVERIFY(dialog.isVisible());
    QVERIFY(!bench.form->RecordingRuns());
    QVERIFY(!bench.status.Shown());
  }

  // The Verify box starts off, is remembered in the settings at OK, and a real burn with it
  // checked reads the disc back before the closing line; the next dialog shows it checked.
  void VerifyAfterBurningIsRememberedAndReadsTheDiscBack() {
    test::RecorderBench bench;
    bench.form->Verifier = [&bench](const BurnedDisc& disc) {
      return std::make_unique<BurnVerifier>(bench.uiThread, bench.status, bench.boxes,
                                            bench.layer->Context(), disc);
    };
    const std::string audio = bench.dir / "song.pcm";
    std::vector<uint8_t> samples(400 * 2352);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 31 + i / 977);
    test::WriteFile(audio, samples);
    VisualCueLayout layout(bench.boxes);
    QVERIFY(!layout.ImportTrackFile(audio));
    bench.form->Plan = layout.Plan();
    {
      DriveSelectorDialog dialog(*bench.form);
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      auto* verify = test::Find<QCheckBox>(dialog, "VerifyAfterBurningCheckBox");
      QCOMPARE(verify->text(), Q(kVerifyAfterBurningCaption));
      QVERIFY(!verify->isChecked());
      verify->click();
      test::Find<QCheckBox>(dialog, "TestBurnCheckBox")->click();
      QTest::mouseClick(test::Find<QPushButton>(dialog, "OKButton"), Qt::LeftButton);
      // The recorder is asked for its disc off the window's thread; the dialog closes when it
      // is found ready.
      bench.uiThread.RunUntil([&bench] { return !bench.form->RecordingStarts(); });
      QVERIFY(!dialog.isVisible());
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      bench.uiThread.RunUntil([&bench] { return bench.status.CloseAllowed(); });
    }
    QCOMPARE(bench.settings.Read(kVerifyAfterBurningKey), std::optional<std::string>("1"));
    const std::vector<std::string>& log = bench.view.log;
    QVERIFY(log.size() >= 3);
    QCOMPARE(log[log.size() - 3], std::string(kLogVerifying));
    QCOMPARE(log[log.size() - 2], VerifyEqualLine(400));
    QCOMPARE(log.back(), std::string(kLogRecordingComplete));

    RecordingSetup again(bench.uiThread, bench.boxes, bench.status, bench.layer->Context(),
                         bench.layer->RecorderList(), &bench.settings);
    DriveSelectorDialog second(again);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    QVERIFY(test::Find<QCheckBox>(second, "VerifyAfterBurningCheckBox")->isChecked());
  }
};

QTEST_MAIN(DriveSelectorDialogTest)
#include "drive_selector_dialog_uitest.moc"
