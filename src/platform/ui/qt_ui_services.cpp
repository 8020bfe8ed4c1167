/*
 * Shows message boxes and file dialogs for callers on any thread. Each method wraps its dialog in
 * a lambda that OnGuiThread runs on the application's thread, and the caller waits until the user
 * has answered. A cancelled file or folder prompt comes back as nothing, or as an empty list where
 * several files may be chosen.
 */
#include "platform/ui/qt_ui_services.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

#include "platform/ui/qt_text.h"

namespace kl {

namespace {

// Dialogs belong to the GUI thread; from anywhere else the call waits for it there.
template <typename Result, typename Fn>
Result OnGuiThread(Fn fn) {
  // A blocking queued call to the thread it is made from would deadlock, so the GUI thread calls
  // the function directly.
  if (QThread::currentThread() == qApp->thread()) return fn();
  Result result{};
  // Capturing by reference works because this frame waits until the lambda has run. The GUI thread
  // must be processing events, or the wait does not end.
  QMetaObject::invokeMethod(
      qApp, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
  return result;
}

QMessageBox::Icon IconOf(BoxKind kind) {
  switch (kind) {
    case BoxKind::kPlain:
      return QMessageBox::NoIcon;
    case BoxKind::kInformation:
      return QMessageBox::Information;
    case BoxKind::kWarning:
      return QMessageBox::Warning;
    case BoxKind::kError:
      return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

// Where a dialog opens: "/music" and "a.wav" give "/music/a.wav", either one alone is used as it
// is, and with both empty the path is empty, which leaves the choice to Qt.
QString StartPath(const FilePrompt& prompt) {
  if (prompt.fileName.empty()) return ToQString(prompt.directory);
  if (prompt.directory.empty()) return ToQString(prompt.fileName);
  return QDir(ToQString(prompt.directory)).filePath(ToQString(prompt.fileName));
}

// Qt's file dialogs report a cancelled prompt as an empty path.
std::optional<std::string> Chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace

BoxAnswer QtUiServices::ShowBox(BoxKind kind, std::string_view text, BoxButtons buttons) {
  const QString message = ToQString(text);
  return OnGuiThread<BoxAnswer>([&] {
    // A plain message carries the program's name as its title, the others their kind.
    const QString title = kind == BoxKind::kPlain ? QApplication::applicationDisplayName()
                                                  : ToQString(BoxKindName(kind));
    QMessageBox box(
        IconOf(kind), title, message,
        buttons == BoxButtons::kYesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
        QApplication::activeWindow());
    if (buttons == BoxButtons::kOk) {
      box.exec();
      return BoxAnswer::kOk;
    }
    // Enter answers Yes, while Escape or closing the box counts as No.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? BoxAnswer::kYes : BoxAnswer::kNo;
  });
}

std::optional<std::string> QtUiServices::PromptOpenFile(const FilePrompt& prompt) {
  return OnGuiThread<std::optional<std::string>>([&] {
    return Chosen(QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                               ToQString(prompt.title), StartPath(prompt),
                                               ToQString(prompt.filter)));
  });
}

std::vector<std::string> QtUiServices::PromptOpenFiles(const FilePrompt& prompt) {
  return OnGuiThread<std::vector<std::string>>([&] {
    std::vector<std::string> files;
    for (const QString& path :
         QFileDialog::getOpenFileNames(QApplication::activeWindow(), ToQString(prompt.title),
                                       StartPath(prompt), ToQString(prompt.filter))) {
      files.push_back(path.toStdString());
    }
    return files;
  });
}

std::optional<std::string> QtUiServices::PromptSaveFile(const FilePrompt& prompt) {
  return OnGuiThread<std::optional<std::string>>([&] {
    // A dialog of its own rather than getSaveFileName: only it appends a default extension.
    QFileDialog dialog(QApplication::activeWindow(), ToQString(prompt.title), StartPath(prompt),
                       ToQString(prompt.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user name a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Applies only to a name without a suffix: with "wav", "take" becomes "take.wav" and
    // "take.flac" stays as typed.
    dialog.setDefaultSuffix(ToQString(prompt.defaultSuffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      // The type is spelled out because both returns of the lambda must deduce the same one, which
      // a bare std::nullopt would not.
      return std::optional<std::string>();
    }
    return Chosen(dialog.selectedFiles().front());
  });
}

std::optional<std::string> QtUiServices::PromptFolder(const FilePrompt& prompt) {
  return OnGuiThread<std::optional<std::string>>([&] {
    // Only the title and the starting directory count here; a file name or filter in the prompt
    // has no effect.
    return Chosen(QFileDialog::getExistingDirectory(
        QApplication::activeWindow(), ToQString(prompt.title), ToQString(prompt.directory)));
  });
}

}  // namespace kl
