// The builder's status window ("Status"): the Qt face of FsbStatus while an image is written.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "isobuilder/fsb_status.h"
#include "platform/status_view.h"
#include "status/ui/status_window.h"

namespace kl {

class FsbStatusWindow : public QWidget, public StatusView {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 320;
  static constexpr int kClientHeight = 248;

  explicit FsbStatusWindow(QWidget* parent = nullptr);
  // The state shown; set once.
  void SetStatus(FsbStatus* status) { status_ = status; }
  // Shows the window for a build that has started, hiding `hidden` until the window closes.
  void Start(QWidget* hidden);
  // Where the window tells the desktop of its builds; the session bus unless a test says
  // otherwise.
  void SetNotifier(DesktopNotifier& notifier) { notices_ = JobNotices(notifier); }

  void AddLogLine(std::string_view line) override;
  void ClearLog() override;
  void SetBar(StatusBar bar, int percent) override;
  void SetCaption(StatusCaption caption, std::string_view text) override;
  void SetTitle(std::string_view title) override;

 public slots:
  void CancelBtnClick();
  void OKButtonClick();
  void CopyToClipboardClick();
  void Follow();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  FsbStatus* status_ = nullptr;
  QPointer<QWidget> hidden_;
  QTimer follower_;
  ScreenSaverInhibitor inhibitor_;
  QtDesktopNotifier sessionNotifier_;
  JobNotices notices_{sessionNotifier_};

  QLabel* progressLabel_ = nullptr;
  QLabel* operation_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QPushButton* copyButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QPushButton* okButton_ = nullptr;
};

}  // namespace kl
