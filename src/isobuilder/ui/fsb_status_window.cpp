/*
 * Shows the state of an FsbStatus while an image is written. Log lines, bar and captions are
 * pushed in through the StatusView overrides, while the buttons and the end of the build are
 * polled from status_ by Follow on a timer. Start hides the caller's window, inhibits the screen
 * saver and starts the timer; closeEvent undoes all three once status_ allows the close. SetStatus
 * has to come before Start, since Follow does nothing without a status.
 */
#include "isobuilder/ui/fsb_status_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "isobuilder/iso_texts.h"
#include "platform/ui/button_row.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"
#include "status/status_page.h"

namespace kl {

FsbStatusWindow::FsbStatusWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
  setObjectName("FSBStatusPage");
  setWindowTitle("Status");
  progressLabel_ = new QLabel("Progress", this);
  progressLabel_->setObjectName("Progress");
  operation_ = new QLabel(ToQString(kBuildingFileSystemCaption), this);
  operation_->setObjectName("Operation");
  operation_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName("ProgressBar");
  progressBar_->setFixedHeight(10);
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  log_ = new QPlainTextEdit(this);
  log_->setObjectName("Debug");
  log_->setReadOnly(true);
  // Long lines run off to the right instead of wrapping, which is why AddLogLine sets the
  // horizontal bar back to 0.
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  copyButton_ = new QPushButton(ToQString(kCopyToClipboardCaption), this);
  copyButton_->setObjectName("Button1");
  copyButton_->setMinimumWidth(125);
  cancelButton_ = new QPushButton("Cancel", this);
  cancelButton_->setObjectName("CancelBtn");
  cancelButton_->setMinimumWidth(100);
  okButton_ = new QPushButton("OK", this);
  okButton_->setObjectName("OKButton");
  okButton_->setMinimumWidth(100);
  // Cancel and OK share one place in the row: Follow shows one and hides the other.
  okButton_->hide();
  // Laid out as the recording's status window: text takes the room it needs at any font.
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(10, 10, 10, 6);
  whole->setSpacing(3);
  auto* top = new QHBoxLayout;
  top->addWidget(progressLabel_, 1);
  top->addWidget(operation_);
  whole->addLayout(top);
  whole->addWidget(progressBar_);
  whole->addSpacing(7);
  whole->addWidget(log_, 1);
  whole->addSpacing(5);
  whole->addLayout(CentredButtonRow({copyButton_, cancelButton_, okButton_}));
  setMinimumSize(kClientWidth, kClientHeight);
  // With a large font the layout's hint can exceed 320 x 248; the larger value wins in each
  // direction.
  resize(minimumSizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
  connect(cancelButton_, &QPushButton::clicked, this, &FsbStatusWindow::CancelBtnClick);
  connect(okButton_, &QPushButton::clicked, this, &FsbStatusWindow::OKButtonClick);
  connect(copyButton_, &QPushButton::clicked, this, &FsbStatusWindow::CopyToClipboardClick);
  // Milliseconds: a change in status_ reaches the buttons about a twentieth of a second later.
  follower_.setInterval(50);
  connect(&follower_, &QTimer::timeout, this, &FsbStatusWindow::Follow);
  KeepPlacement(*this);
  InstallWindowKeys(*this);
}

// The notices are started before Follow, which asks them whether a build is running, and Follow
// runs before show(), so the window appears with the buttons of this build and not those of the
// last one.
void FsbStatusWindow::Start(QWidget* hidden) {
  hidden_ = hidden;
  if (hidden_) hidden_->hide();
  inhibitor_.Inhibit();
  notices_.Started();
  Follow();
  show();
  raise();
  follower_.start();
}

void FsbStatusWindow::Follow() {
  if (!status_) return;
  // The timer ticks on until the window closes, so CloseAllowed alone would report the same end
  // again at every tick.
  if (status_->CloseAllowed() && notices_.Running()) {
    notices_.Ended(status_->End(), kBuildingFileSystemCaption, isActiveWindow());
  }
  okButton_->setVisible(status_->OkVisible());
  cancelButton_->setVisible(!status_->OkVisible());
  cancelButton_->setEnabled(status_->CancelEnabled());
}

void FsbStatusWindow::AddLogLine(std::string_view line) {
  log_->appendPlainText(ToQString(line));
  // The cursor at the start of the last line, not its end: the log scrolls to the cursor when it
  // shows and grows, and lines are read from their start however long the last one is.
  QTextCursor last = log_->textCursor();
  // Moving without keeping the anchor also drops a selection left by CopyToClipboardClick.
  last.movePosition(QTextCursor::End);
  last.movePosition(QTextCursor::StartOfBlock);
  log_->setTextCursor(last);
  log_->horizontalScrollBar()->setValue(0);
}

void FsbStatusWindow::ClearLog() {
  log_->clear();
}

void FsbStatusWindow::SetBar(StatusBar /*bar*/, int percent) {
  // QProgressBar ignores a value outside its range and would keep the old one; clamped, 130 shows
  // as 100 and -5 as 0.
  progressBar_->setValue(std::clamp(percent, 0, 100));
  notices_.Progress(percent);
}

// Any caption other than kOperation goes to the label on the left.
void FsbStatusWindow::SetCaption(StatusCaption caption, std::string_view text) {
  (caption == StatusCaption::kOperation ? operation_ : progressLabel_)->setText(ToQString(text));
}

// This window's own title, never the application's: other windows keep theirs.
void FsbStatusWindow::SetTitle(std::string_view title) {
  setWindowTitle(ToQString(title));
}

// Only asks for the cancel; the window stays open. The button is disabled at once against a second
// click, and the next Follow sets it from status_ again.
void FsbStatusWindow::CancelBtnClick() {
  if (status_) status_->Cancel();
  cancelButton_->setEnabled(false);
}

// Acknowledge comes before close(), because closeEvent asks status_ whether it may close. The
// buttons are put back for the next build; were the close refused, the timer would still run and
// Follow would correct them.
void FsbStatusWindow::OKButtonClick() {
  if (status_) status_->Acknowledge();
  okButton_->hide();
  cancelButton_->show();
  close();
}

void FsbStatusWindow::CopyToClipboardClick() {
  log_->selectAll();
  QApplication::clipboard()->setText(log_->toPlainText());
}

// A refused close changes nothing, so the timer and the inhibitor go on with the build. hidden_ is
// a QPointer, null if that window has been destroyed meanwhile, and is cleared so that a later
// close does not show it again.
void FsbStatusWindow::closeEvent(QCloseEvent* event) {
  if (status_ && !status_->CloseAllowed()) {
    event->ignore();
    return;
  }
  follower_.stop();
  inhibitor_.Release();
  event->accept();
  if (hidden_) hidden_->show();
  hidden_ = nullptr;
}

}  // namespace kl
