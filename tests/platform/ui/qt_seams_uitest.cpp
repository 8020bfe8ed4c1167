/*
 * Checks the Qt side of the user interface seams with real dialogs and a real event loop: work
 * handed to the GUI thread, message boxes and file prompts. A dialog call blocks until the dialog
 * closes, so each test first arms a timer that will operate the next modal dialog and only then
 * makes the call. What the timer saw is compared after the call returns. Tests with a worker
 * thread keep the GUI event loop turning until the worker reports that it is done.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/ui/qt_ui_services.h"
#include "platform/ui/qt_ui_thread.h"

namespace {

// Acts on the next modal dialog once it is up; a dialog the action leaves open is rejected so
// that a wrong expectation fails the test instead of hanging it.
void OnNextModal(std::function<void(QWidget*)> act, int timeoutMs = 5000) {
  // Call this before opening the dialog: the timer fires inside the dialog's own event loop, while
  // the caller is blocked. That blocking is also what keeps variables captured by reference in the
  // action alive.
  auto* timer = new QTimer(qApp);
  // Shared because the timer's handler outlives this function and still needs the start time.
  auto elapsed = std::make_shared<QElapsedTimer>();
  elapsed->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, elapsed, act, timeoutMs] {
    QWidget* modal = QApplication::activeModalWidget();
    const bool up = modal && modal->isVisible();
    if (up) {
      act(modal);
      if (modal->isVisible()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->reject();
        } else {
          modal->close();
        }
      }
    }
    // Works for one dialog only. If none appears within the limit the timer removes itself without
    // running the action, and flags such as "seen" stay false.
    if (up || elapsed->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

}  // namespace

class QtSeamsTest : public QObject {
  Q_OBJECT

 private slots:
  void RunSyncFromAWorkerRunsOnTheGuiThreadAndWaits() {
    kl::QtUiThread ui;
    QVERIFY(ui.IsUiThread());
    int value = 0;
    bool onGui = false;
    bool workerSawUi = true;
    int seenByWorker = -1;
    std::atomic<bool> done{false};
    std::thread worker([&] {
      workerSawUi = ui.IsUiThread();
      ui.RunSync([&] {
        onGui = QThread::currentThread() == qApp->thread();
        value = 7;
      });
      // Reads 7 only if RunSync returned after the function had run; a call that merely queued it
      // could still see 0.
      seenByWorker = value;
      done = true;
    });
    // Keeps processing events, which RunSync needs in order to finish. Joining the worker first
    // would leave the two threads waiting for each other.
    QTRY_VERIFY(done.load());
    worker.join();
    QVERIFY(!workerSawUi);
    QVERIFY(onGui);
    QCOMPARE(seenByWorker, 7);

    bool inlineRan = false;
    // On the GUI thread the function has to run at once, since waiting there for a queued call
    // would never end.
    ui.RunSync([&] { inlineRan = true; });
    QVERIFY(inlineRan);

    bool posted = false;
    ui.Post([&] { posted = true; });
    // Post defers even when called on the GUI thread, so nothing has run until events are
    // processed.
    QVERIFY(!posted);
    QTRY_VERIFY(posted);
  }

  // Qt Test pairs this table with the test of the same name without "_data". Enums travel as int,
  // which needs no metatype registration. The question rows use different kinds to show that the
  // icon follows the kind and not the buttons.
  void BoxesShowTheKindsIconAndButtons_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("clickYes");
    QTest::addColumn<int>("answer");
    QTest::newRow("error") << int(kl::BoxKind::kError) << int(QMessageBox::Critical) << false
                           << false << int(kl::BoxAnswer::kOk);
    QTest::newRow("warning") << int(kl::BoxKind::kWarning) << int(QMessageBox::Warning) << false
                             << false << int(kl::BoxAnswer::kOk);
    QTest::newRow("information") << int(kl::BoxKind::kInformation) << int(QMessageBox::Information)
                                 << false << false << int(kl::BoxAnswer::kOk);
    QTest::newRow("plain") << int(kl::BoxKind::kPlain) << int(QMessageBox::NoIcon) << false << false
                           << int(kl::BoxAnswer::kOk);
    QTest::newRow("question yes") << int(kl::BoxKind::kWarning) << int(QMessageBox::Warning) << true
                                  << true << int(kl::BoxAnswer::kYes);
    QTest::newRow("question no") << int(kl::BoxKind::kPlain) << int(QMessageBox::NoIcon) << true
                                 << false << int(kl::BoxAnswer::kNo);
  }

  void BoxesShowTheKindsIconAndButtons() {
    QFETCH(int, kind);
    QFETCH(int, icon);
    QFETCH(bool, question);
    QFETCH(bool, clickYes);
    QFETCH(int, answer);
    kl::QtUiServices ui;
    bool seen = false;
    QString text;
    int shownIcon = -1;
    bool hasOk = false;
    bool hasYesNo = false;
    OnNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      // Any other dialog leaves "seen" false and is then rejected by OnNextModal, so the test
      // fails instead of hanging.
      if (!box) return;
      seen = true;
      text = box->text();
      shownIcon = box->icon();
      hasOk = box->button(QMessageBox::Ok) != nullptr;
      hasYesNo = box->button(QMessageBox::Yes) && box->button(QMessageBox::No);
      if (hasOk) box->button(QMessageBox::Ok)->click();
      if (hasYesNo) box->button(clickYes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    const kl::BoxAnswer result =
        ui.ShowBox(static_cast<kl::BoxKind>(kind), "No CD drives are detected in this system",
                   question ? kl::BoxButtons::kYesNo : kl::BoxButtons::kOk);
    QVERIFY(seen);
    QCOMPARE(text, QString("No CD drives are detected in this system"));
    QCOMPARE(shownIcon, icon);
    QCOMPARE(hasOk, !question);
    QCOMPARE(hasYesNo, question);
    QCOMPARE(int(result), answer);
  }

  // Boxes asked for from a worker come up on the GUI thread, and the worker gets the answer.
  void BoxFromAWorkerThread() {
    kl::QtUiServices ui;
    bool seen = false;
    OnNextModal([&](QWidget* modal) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen = true;
        box->button(QMessageBox::Yes)->click();
      }
    });
    std::atomic<bool> done{false};
    bool yes = false;
    std::thread worker([&] {
      yes = ui.Ask(kl::BoxKind::kWarning, "Continue?");
      done = true;
    });
    // Events must keep running here, because the box appears on this thread while the worker waits
    // for its answer. The 10 seconds outlast the 5 that OnNextModal waits for a dialog.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    worker.join();
    QVERIFY(seen);
    QVERIFY(yes);
  }

  void FilePromptsReturnTheChoiceOrNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("disc.cue");
    kl::QtUiServices ui;
    QString title;
    OnNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) return;
      title = dialog->windowTitle();
      dialog->selectFile(path);
      // QFileDialog makes accept protected, so it is called through QDialog, where it is public;
      // being virtual, it still runs the file dialog's version.
      static_cast<QDialog*>(dialog)->accept();
    });
    const std::optional<std::string> chosen = ui.PromptSaveFile(
        {"Save Cue Sheet", "Cue sheets (*.cue)", dir.path().toStdString(), "disc.cue"});
    QCOMPARE(title, QString("Save Cue Sheet"));
    QVERIFY(chosen);
    QCOMPARE(QString::fromStdString(*chosen), path);

    // A name typed without an extension gets the prompt's own.
    OnNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (!dialog) return;
      // Typed: selectFile leaves alone a name field that has the focus.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      // Without the field the dialog is rejected and the prompt returns nothing, which the check
      // on the result catches.
      if (!name) return;
      name->setText("copy");
      static_cast<QDialog*>(dialog)->accept();
    });
    kl::FilePrompt suffixed{"Save Disc", "bin/cue (*.cue)", dir.path().toStdString(), ""};
    // Appended only when the typed name has no extension: "copy" comes back as "copy.cue".
    suffixed.defaultSuffix = "cue";
    const std::optional<std::string> named = ui.PromptSaveFile(suffixed);
    QVERIFY(named);
    QCOMPARE(QString::fromStdString(*named), dir.filePath("copy.cue"));

    OnNextModal([](QWidget* modal) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    QCOMPARE(ui.PromptOpenFile({"Open", "", dir.path().toStdString(), ""}), std::nullopt);
  }
};

// Supplies the QApplication that the dialogs and the timers' parent depend on.
QTEST_MAIN(QtSeamsTest)
#include "qt_seams_uitest.moc"
