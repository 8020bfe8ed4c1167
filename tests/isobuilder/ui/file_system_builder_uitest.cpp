// The File System Builder window end to end: a drop of local files, a build through the ISO
// builder with its status window, OK back to the same tree.
#include <filesystem>
#include <fstream>

#include <QApplication>
#include <QMimeData>
#include <QStyle>
#include <QTest>
#include <QUrl>

#include "isobuilder/ui/file_system_builder_window.h"
#include "platform/ui/qt_ui_thread.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "support/ui/find_widget.h"
#include "support/ui/screenshot.h"
#include "support/ui/status_controls.h"

using namespace kl;

namespace {

// A drop of local paths on the window, as a file manager makes it.
void Drop(FileSystemBuilderWindow& form, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths)
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
  data.setUrls(urls);
  const QPoint at = form.rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
}

bool Shows(const QTreeWidgetItem* item, const QWidget& widget, QStyle::StandardPixmap picture) {
  return item->icon(0).pixmap(16).toImage() ==
         widget.style()->standardIcon(picture).pixmap(16).toImage();
}

}  // namespace

class FileSystemBuilderTest : public QObject {
  Q_OBJECT

 private slots:
  void EditingKeepsWhatTheUserSees() {
    ScriptedUiServices ui;
    QtUiThread uiThread;
    FileSystemBuilderWindow form(ui, uiThread);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    test::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "music/inner");
    std::ofstream(dir / "music/a.txt") << "a";
    std::ofstream(dir / "music/inner/b.txt") << "b";
    for (const char* name : {"readme.txt", "extra.txt", "top.txt"})
      std::ofstream(dir / name) << name;
    QTreeWidget& tree = *test::Find<QTreeWidget>(form, "FileSystemBuilder");

    Drop(form, {dir / "music", dir / "readme.txt"});
    QCOMPARE(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* music = tree.topLevelItem(0);
    QTreeWidgetItem* readme = tree.topLevelItem(1);
    QCOMPARE(music->text(0), QString("music"));
    QTreeWidgetItem* inner = music->child(1);
    QCOMPARE(inner->text(0), QString("inner"));
    // Folders show open or closed as they are, files a document.
    QVERIFY(Shows(music, form, QStyle::SP_DirOpenIcon));
    QVERIFY(Shows(readme, form, QStyle::SP_FileIcon));
    inner->setExpanded(false);
    QVERIFY(Shows(inner, form, QStyle::SP_DirClosedIcon));

    // A drop onto the selected folder adds to it; the rest of the tree stays as it was shown.
    tree.setCurrentItem(music);
    Drop(form, {dir / "extra.txt"});
    QCOMPARE(music->childCount(), 3);
    QCOMPARE(music->child(2)->text(0), QString("extra.txt"));
    QCOMPARE(tree.topLevelItem(1), readme);
    QVERIFY(!inner->isExpanded());
    QVERIFY(music->isExpanded());
    QCOMPARE(tree.selectedItems(), QList<QTreeWidgetItem*>{music});
    QCOMPARE(form.Tree().TopLevel().front()->children.size(), size_t{3});

    // A right click on the empty space below the items clears the selection, and the next
    // drop lands at the top level.
    const QPoint empty(10, tree.viewport()->height() - 5);
    QVERIFY(tree.itemAt(empty) == nullptr);
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, empty);
    QVERIFY(tree.selectedItems().isEmpty());
    Drop(form, {dir / "top.txt"});
    QCOMPARE(tree.topLevelItemCount(), 3);
    QVERIFY(ui.Boxes().empty());

    // Delete removes the selected node with its subtree, from the window and the tree.
    tree.setCurrentItem(inner);
    QTest::keyClick(&tree, Qt::Key_Delete);
    QCOMPARE(music->childCount(), 2);
    QCOMPARE(form.Tree().TopLevel().front()->children.size(), size_t{2});
    tree.setCurrentItem(readme);
    QTest::keyClick(&tree, Qt::Key_Delete);
    QCOMPARE(tree.topLevelItemCount(), 2);
    QCOMPARE(form.Tree().TopLevel().size(), size_t{2});
    tree.setCurrentItem(music->child(0));
    test::SaveScreenshot(form, "file-system-builder-edited.png");
  }

  // "Add Files…" and "Add Folder…" add what their prompts chose as a drop of it would: into
  // the selected folder, a folder with what it holds. A cancelled prompt adds nothing.
  void ChoosersAddAsDropsDo_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<int>("kind");
    const int many = int(RecordedPrompt::Kind::kOpenMany);
    const int folder = int(RecordedPrompt::Kind::kFolder);
    QTest::newRow("files") << "AddFilesButton" << QStringList{"a.txt", "b.txt"} << many;
    QTest::newRow("folder") << "AddFolderButton" << QStringList{"inner"} << folder;
    QTest::newRow("cancelled files") << "AddFilesButton" << QStringList{} << many;
    QTest::newRow("cancelled folder") << "AddFolderButton" << QStringList{} << folder;
  }
  void ChoosersAddAsDropsDo() {
    QFETCH(QString, button);
    QFETCH(QStringList, chosen);
    QFETCH(int, kind);
    ScriptedUiServices ui;
    QtUiThread uiThread;
    FileSystemBuilderWindow form(ui, uiThread);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    test::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "music");
    std::filesystem::create_directories(dir.Path() / "inner");
    std::ofstream(dir / "inner/deep.txt") << "deep";
    for (const char* name : {"a.txt", "b.txt"}) std::ofstream(dir / name) << name;
    QTreeWidget& tree = *test::Find<QTreeWidget>(form, "FileSystemBuilder");
    Drop(form, {dir / "music"});
    tree.setCurrentItem(tree.topLevelItem(0));

    std::vector<std::string> paths;
    for (const QString& name : chosen) paths.push_back(dir / name.toStdString());
    ui.QueueFiles(paths);
    QTest::mouseClick(test::Find<QPushButton>(form, button.toLatin1().constData()), Qt::LeftButton);
    QCOMPARE(ui.Prompts().size(), size_t{1});
    QCOMPARE(int(ui.Prompts().front().kind), kind);
    QTreeWidgetItem* music = tree.topLevelItem(0);
    QStringList added;
    for (int i = 0; i < music->childCount(); ++i) added << music->child(i)->text(0);
    QCOMPARE(added, chosen);
    QCOMPARE(form.Tree().TopLevel().front()->children.size(), size_t(chosen.size()));
    if (chosen == QStringList{"inner"}) {
      QCOMPARE(music->child(0)->childCount(), 1);
      QCOMPARE(music->child(0)->child(0)->text(0), QString("deep.txt"));
    }
    QCOMPARE(tree.topLevelItemCount(), 1);
    QVERIFY(ui.Boxes().empty());
  }

  // Enter opens and closes the current folder, as a double click does; on a file it does nothing.
  void EnterOpensAndClosesFolders() {
    ScriptedUiServices ui;
    QtUiThread uiThread;
    FileSystemBuilderWindow form(ui, uiThread);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    test::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "music");
    std::ofstream(dir / "music/a.txt") << "a";
    QTreeWidget& tree = *test::Find<QTreeWidget>(form, "FileSystemBuilder");
    Drop(form, {dir / "music"});
    QTreeWidgetItem* music = tree.topLevelItem(0);
    QVERIFY(music->isExpanded());
    tree.setCurrentItem(music);
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_Return);
    QVERIFY(!music->isExpanded());
    QVERIFY(Shows(music, form, QStyle::SP_DirClosedIcon));
    QTest::keyClick(&tree, Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(music->isExpanded());
    tree.setCurrentItem(music->child(0));
    QTest::keyClick(&tree, Qt::Key_Return);
    QVERIFY(music->isExpanded());
    QCOMPARE(music->childCount(), 1);
  }

  void DropBuildAndBack() {
    ScriptedUiServices ui;
    QtUiThread uiThread;
    FileSystemBuilderWindow form(ui, uiThread);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* tree = test::Find<QTreeWidget>(form, "FileSystemBuilder");
    auto* build = test::Find<QPushButton>(form, "BuildButton");

    // An empty tree: no prompt, nothing written.
    QTest::mouseClick(build, Qt::LeftButton);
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
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->childCount(), 1);

    // A drop of something that is no local file is refused.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/x.iso")});
    QDragEnterEvent refused(at, Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    refused.ignore();
    QApplication::sendEvent(&form, &refused);
    QVERIFY(!refused.isAccepted());

    const std::string image = dir / "out.iso";
    ui.QueueFiles({image});
    QTest::mouseClick(build, Qt::LeftButton);
    FsbStatusWindow& status = form.BuildStatusWindow();
    const test::StatusControls controls(status);
    QVERIFY(status.isVisible());
    QVERIFY(!form.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(controls.ok->isVisible(), 20000);
    QVERIFY(!controls.cancel->isVisible());
    QVERIFY(!controls.log->toPlainText().isEmpty());
    QVERIFY(std::filesystem::file_size(image) >= 16 * 2048);
    QTest::mouseClick(controls.ok, Qt::LeftButton);
    QVERIFY(!status.isVisible());
    QVERIFY(form.isVisible());
    QCOMPARE(tree->topLevelItemCount(), 2);
    // tools/screenshots.sh collects the windows of the tests that name a folder.
    test::SaveScreenshot(form, "file-system-builder.png");
  }
};

QTEST_MAIN(FileSystemBuilderTest)
#include "file_system_builder_uitest.moc"
