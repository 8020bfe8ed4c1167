/*
 * Shows the state of a status page in a Qt window and turns its buttons into calls on that page.
 * Texts, bars and log lines are pushed in through the view methods, whereas visibility, button
 * states and end-of-job notices are pulled from the page by Follow on a timer. Closing goes the
 * other way: OK or the title bar leads to closeEvent, which asks the page and obeys a refusal. The
 * screen saver is held off from the moment the window opens until it is hidden or closed.
 */
#include "status/ui/status_window.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include "platform/ui/button_row.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"

namespace kl {

namespace {

QLabel* AddLabel(QWidget* parent, const char* name, std::string_view text) {
  auto* label = new QLabel(ToQString(text), parent);
  label->setObjectName(name);
  return label;
}

QProgressBar* AddBar(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  bar->setFixedHeight(10);
  return bar;
}

QPushButton* AddButton(QWidget* parent, const char* name, std::string_view text, int minWidth) {
  auto* button = new QPushButton(ToQString(text), parent);
  button->setObjectName(name);
  button->setMinimumWidth(minWidth);
  return button;
}

constexpr char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
constexpr char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";

}  // namespace

// A cookie of 0 means that no inhibition is held, so repeated calls take only one. Every failure,
// such as no session bus or no such service, returns quietly and the operation runs without it.
void ScreenSaverInhibitor::Inhibit() {
  if (cookie_ != 0) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusInterface saver(kScreenSaverService, kScreenSaverPath, kScreenSaverService, bus);
  if (!saver.isValid()) return;
  // The call blocks the user-interface thread until the reply comes, so a service that does not
  // answer may hold it for two seconds at most.
  saver.setTimeout(2000);
  const QDBusReply<uint> reply =
      saver.call("Inhibit", QApplication::applicationName(), QString("A disc operation runs"));
  if (reply.isValid()) cookie_ = reply.value();
}

void ScreenSaverInhibitor::Release() {
  if (cookie_ == 0) return;
  QDBusInterface saver(kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                       QDBusConnection::sessionBus());
  if (saver.isValid()) {
    saver.setTimeout(2000);
    saver.call("UnInhibit", cookie_);
  }
  // Forgotten even when the service could not be reached; otherwise Inhibit would take the old
  // cookie for a live one and do nothing for the next operation.
  cookie_ = 0;
}

// CustomizeWindowHint turns off the default decorations, leaving just the listed ones, so the
// window has no minimise or maximise button.
StatusWindow::StatusWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
  setObjectName("StatusPage");
  setWindowTitle(ToQString(kStatusWindowCaption));

  trackProgressLabel_ = AddLabel(this, "TrackProgress", kTrackProgressCaption);
  operation_ = AddLabel(this, "Operation", kOperationPlaceholder);
  operation_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  trackBar_ = AddBar(this, "TrackProgressBar");
  totalProgressLabel_ = AddLabel(this, "TotalProgress", kTotalProgressCaption);
  totalBar_ = AddBar(this, "TotalProgressBar");
  writeCacheLabel_ = AddLabel(this, "WriteCacheText", kWriteCacheCaption);
  bufferBar_ = AddBar(this, "BufferProgressBar");
  log_ = new QPlainTextEdit(this);
  log_->setObjectName("Debug");
  log_->setReadOnly(true);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  copyButton_ = AddButton(this, "Button1", kCopyToClipboardCaption, 125);
  cancelButton_ = AddButton(this, "CancelBtn", "Cancel", 100);
  okButton_ = AddButton(this, "OKButton", "OK", 100);
  // OK and Cancel share one place in the button row; one of them is hidden at a time.
  okButton_->hide();

  // Laid out, not placed: captions and buttons take the room their text needs at any font,
  // and the log what is left. Today's 320 x 248 is the least the window takes.
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(10, 10, 10, 6);
  whole->setSpacing(3);
  auto* top = new QHBoxLayout;
  top->addWidget(trackProgressLabel_, 1);
  top->addWidget(operation_);
  whole->addLayout(top);
  whole->addWidget(trackBar_);
  whole->addSpacing(7);
  whole->addWidget(totalProgressLabel_);
  whole->addWidget(totalBar_);
  whole->addSpacing(7);
  whole->addWidget(writeCacheLabel_);
  whole->addWidget(bufferBar_);
  whole->addSpacing(7);
  whole->addWidget(log_, 1);
  whole->addSpacing(5);
  whole->addLayout(CentredButtonRow({copyButton_, cancelButton_, okButton_}));
  setMinimumSize(kClientWidth, kClientHeight);
  // The larger value is taken in each direction: a hint of 340 x 230 against a minimum of 320 x
  // 248 opens at 340 x 248. The layout must be filled before this, as the hint is computed from
  // it.
  resize(minimumSizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
  ApplyLayout(true);

  connect(cancelButton_, &QPushButton::clicked, this, &StatusWindow::CancelBtnClick);
  connect(okButton_, &QPushButton::clicked, this, &StatusWindow::OKButtonClick);
  connect(copyButton_, &QPushButton::clicked, this, &StatusWindow::CopyToClipboardClick);

  // The page's users call its Show and AllowClose directly; the window follows them.
  follower_.setInterval(50);
  connect(&follower_, &QTimer::timeout, this, &StatusWindow::Follow);

  KeepPlacement(*this);
  InstallWindowKeys(*this);
}

// The page is not owned and has to stay alive while it is set here. Polling starts with this call;
// with a null page each tick does nothing.
void StatusWindow::SetPage(TStatusPage* page) {
  page_ = page;
  follower_.start();
}

void StatusWindow::ApplyLayout(bool withWriteCache) {
  writeCacheLabel_->setVisible(withWriteCache);
  bufferBar_->setVisible(withWriteCache);
}

// Compares the page with the window and with notices_ and acts only where they differ, so a tick
// without a change opens, hides or announces nothing. A change in the page can take one timer
// interval to show.
void StatusWindow::Follow() {
  if (!page_) return;
  if (page_->Shown() && !isVisible()) {
    // HideWriteCache is read only at this moment, before show, so the window appears in its final
    // layout; setting it later has no effect until the next opening.
    ApplyLayout(!page_->HideWriteCache);
    inhibitor_.Inhibit();
    show();
    raise();
  } else if (!page_->Shown() && isVisible()) {
    hide();
    ApplyLayout(true);
    inhibitor_.Release();
  }
  // An operation runs from the page's Show to its AllowClose.
  const bool running = page_->Shown() && !page_->CloseAllowed();
  if (running && !notices_.Running()) {
    notices_.Started();
  } else if (!running && notices_.Running()) {
    // A failure outranks a cancel: an operation that was cancelled and also set the error flag is
    // announced as failed. The page keeps these flags after AllowClose, so they can still be read
    // here.
    const JobEnd end = page_->ErrorOccurred() || page_->WriterFailed() ? JobEnd::kFailed
                       : page_->CancelRequested()                      ? JobEnd::kCancelled
                                                                       : JobEnd::kCompleted;
    notices_.Ended(end, page_->OperationCaption(), isActiveWindow());
  }
  if (page_->CloseAllowed()) {
    cancelButton_->hide();
    okButton_->show();
  } else {
    okButton_->hide();
    cancelButton_->show();
    // Keeps the button grey after a cancel, and enables it again for the next operation once Show
    // has reset the page.
    cancelButton_->setEnabled(page_->CancelEnabled());
  }
}

void StatusWindow::AddLogLine(std::string_view line) {
  log_->appendPlainText(ToQString(line));
  // The cursor at the start of the last line, not its end: the log scrolls to the cursor when it
  // shows and grows, and lines are read from their start however long the last one is.
  QTextCursor last = log_->textCursor();
  last.movePosition(QTextCursor::End);
  last.movePosition(QTextCursor::StartOfBlock);
  log_->setTextCursor(last);
  log_->horizontalScrollBar()->setValue(0);
}

void StatusWindow::ClearLog() {
  log_->clear();
}

void StatusWindow::SetBar(StatusBar bar, int percent) {
  QProgressBar* target = bar == StatusBar::kTrack   ? trackBar_
                         : bar == StatusBar::kTotal ? totalBar_
                                                    : bufferBar_;
  // QProgressBar ignores a value outside its range, so an unclamped 130 would leave the old
  // reading in place instead of a full bar.
  target->setValue(std::clamp(percent, 0, 100));
  if (bar == StatusBar::kTotal) notices_.Progress(percent);
}

void StatusWindow::SetCaption(StatusCaption caption, std::string_view text) {
  QLabel* target = caption == StatusCaption::kTrackProgress   ? trackProgressLabel_
                   : caption == StatusCaption::kTotalProgress ? totalProgressLabel_
                                                              : operation_;
  target->setText(ToQString(text));
}

// This window's own title: the running operation's percentage shows in the task bar. The
// application's display name stays, or every other window's title would carry it too.
void StatusWindow::SetTitle(std::string_view title) {
  setWindowTitle(ToQString(title));
}

void StatusWindow::CancelBtnClick() {
  if (page_) page_->Cancel();
  // Done at once instead of at the next tick, so the click has a visible effect immediately.
  cancelButton_->setEnabled(false);
}

void StatusWindow::OKButtonClick() {
  okButton_->hide();
  cancelButton_->show();
  // Leads to closeEvent, where the page decides. Should it refuse, the next Follow sets the two
  // buttons right again.
  close();
}

void StatusWindow::CopyToClipboardClick() {
  // The selection only shows the user what was copied; the clipboard text is taken from the whole
  // log.
  log_->selectAll();
  QApplication::clipboard()->setText(log_->toPlainText());
}

void StatusWindow::closeEvent(QCloseEvent* event) {
  // A page that is not shown has nothing to end, so it is not asked and the window just closes.
  // During an operation Close returns false, and the title bar's close button has no effect.
  if (page_ && page_->Shown() && !page_->Close()) {
    event->ignore();
    return;
  }
  ApplyLayout(true);
  // Follow releases the screen saver only when it hides a visible window itself. After this close
  // the window is already hidden, so the release and the layout reset have to happen here.
  inhibitor_.Release();
  event->accept();
}

}  // namespace kl
