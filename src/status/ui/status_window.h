// The status window of long operations: the Qt face of TStatusPage. The page keeps the state
// (flags, Cancel/OK, whether the window may close); the window shows it, and follows the page's
// Show and AllowClose on its own, as the page's users call them without knowing of a window.
#pragma once

#include <memory>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "platform/job_notices.h"
#include "platform/status_view.h"
#include "platform/ui/qt_desktop_notifier.h"
#include "status/status_page.h"

namespace kl {

// Keeps the screen saver away while an operation runs (the freedesktop ScreenSaver service over
// the session bus); without a bus or the service it does nothing, quickly.
class ScreenSaverInhibitor {
 public:
  ~ScreenSaverInhibitor() { Release(); }
  void Inhibit();
  void Release();
  bool Active() const { return cookie_ != 0; }

 private:
  unsigned cookie_ = 0;
};

class StatusWindow : public QWidget, public StatusView {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 320;
  static constexpr int kClientHeight = 248;

  explicit StatusWindow(QWidget* parent = nullptr);
  // The page this window shows; set once, before any operation.
  void SetPage(TStatusPage* page);

  // StatusView, on the user-interface thread.
  void AddLogLine(std::string_view line) override;
  void ClearLog() override;
  void SetBar(StatusBar bar, int percent) override;
  void SetCaption(StatusCaption caption, std::string_view text) override;
  void SetTitle(std::string_view title) override;

  // Brings the window in line with the page: shown or hidden, its layout, Cancel or OK.
  void Follow();
  bool ScreenSaverInhibited() const { return inhibitor_.Active(); }
  // Where the window tells the desktop of its operations; the session bus unless a test says
  // otherwise. Set before an operation.
  void SetNotifier(DesktopNotifier& notifier) { notices_ = JobNotices(notifier); }

 public slots:
  void CancelBtnClick();
  void OKButtonClick();
  void CopyToClipboardClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ApplyLayout(bool withWriteCache);

  TStatusPage* page_ = nullptr;
  QTimer follower_;
  ScreenSaverInhibitor inhibitor_;
  QtDesktopNotifier sessionNotifier_;
  JobNotices notices_{sessionNotifier_};

  QLabel* trackProgressLabel_ = nullptr;
  QLabel* operation_ = nullptr;
  QProgressBar* trackBar_ = nullptr;
  QLabel* totalProgressLabel_ = nullptr;
  QProgressBar* totalBar_ = nullptr;
  QLabel* writeCacheLabel_ = nullptr;
  QProgressBar* bufferBar_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace kl
