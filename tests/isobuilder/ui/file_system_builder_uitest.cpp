// The File System Builder window end to end: a drop of local files, a build through the ISO
// builder with its status window, OK back to the same tree.
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "isobuilder/ui/file_system_builder_form.h"
#include "platform/scripted_ui_services.h"
#include "platform/ui/qt_ui_thread.h"
#include "support/temp_dir.h"
#include "support/ui/screenshot.h"

using namespace kl;

class FileSystemBuilderTest : public QObject {
  Q_OBJECT

 private slots:
  void DropBuildAndBack() {
    ScriptedUiServices ui;
    QtUiThread uiThread;
    TFileSystemBuilderForm form(ui, uiThread);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // An empty tree: no prompt, nothing written.
    form.BuildButtonClick();
    QVERIFY(ui.Prompts().empty());

    test::TempDir dir;
    std::filesystem::create_directory(dir.Path() / "music");
    std::ofstream(dir / "music/a.txt") << "first file";
    std::ofstream(dir / "readme.txt") << "second file";
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "music")),
                  QUrl::fromLocalFile(QString::fromStdString(dir / "readme.txt"))});
    const QPoint at = form.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QCOMPARE(form.FileSystemBuilder->topLevelItemCount(), 2);
    QCOMPARE(form.FileSystemBuilder->topLevelItem(0)->childCount(), 1);

    // A drop of something that is no local file is refused.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/x.iso")});
    QDragEnterEvent refused(at, Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    refused.ignore();
    QApplication::sendEvent(&form, &refused);
    QVERIFY(!refused.isAccepted());

    const std::string image = dir / "out.iso";
    ui.QueueFiles({image});
    form.BuildButtonClick();
    TFSBStatusPage& status = form.StatusPage();
    QVERIFY(status.isVisible());
    QVERIFY(!form.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(status.OKButton->isVisible(), 20000);
    QVERIFY(!status.CancelBtn->isVisible());
    QVERIFY(!status.Debug->toPlainText().isEmpty());
    QVERIFY(std::filesystem::file_size(image) >= 16 * 2048);
    QTest::mouseClick(status.OKButton, Qt::LeftButton);
    QVERIFY(!status.isVisible());
    QVERIFY(form.isVisible());
    QCOMPARE(form.FileSystemBuilder->topLevelItemCount(), 2);
    // tools/screenshots.sh collects the windows of the tests that name a folder.
    test::SaveScreenshot(form, "file-system-builder.png");
  }
};

QTEST_MAIN(FileSystemBuilderTest)
#include "file_system_builder_uitest.moc"
