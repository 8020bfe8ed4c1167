#include "status/ui/status_window.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/qt_text.h"

namespace kl {

namespace {

QLabel* AddLabel(QWidget* parent, const char* name, std::string_view text, const QRect& place) {
  auto* label = new QLabel(ToQString(text), parent);
  label->setObjectName(name);
  label->setGeometry(place);
  return label;
}

QProgressBar* AddBar(QWidget* parent, const char* name, const QRect& place) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setGeometry(place);
  bar->setRange(0, 100);
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

QPushButton* AddButton(QWidget* parent, const char* name, std::string_view text,
                       const QRect& place) {
  auto* button = new QPushButton(ToQString(text), parent);
  button->setObjectName(name);
  button->setGeometry(place);
  return button;
}

constexpr char kScreenSaverService[] = "org.freedesktop.ScreenSaver";
constexpr char kScreenSaverPath[] = "/org/freedesktop/ScreenSaver";

}  // namespace

void ScreenSaverInhibitor::Inhibit() {
  if (cookie_ != 0) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusInterface saver(kScreenSaverService, kScreenSaverPath, kScreenSaverService, bus);
  if (!saver.isValid()) return;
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
  cookie_ = 0;
}

TStatusWindow::TStatusWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
  setObjectName("StatusPage");
  setWindowTitle(ToQString(kStatusWindowCaption));
  setFixedSize(kClientWidth, kClientHeight);

  TrackProgress = AddLabel(this, "TrackProgress", kTrackProgressCaption, {10, 10, 76, 17});
  // Wider than its caption so that longer track captions stay whole.
  TrackProgress->setMinimumWidth(76);
  TrackProgress->resize(160, 17);
  Operation = AddLabel(this, "Operation", kOperationPlaceholder, {176, 10, 134, 17});
  Operation->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  TrackProgressBar = AddBar(this, "TrackProgressBar", {10, 30, 300, 10});
  TotalProgress = AddLabel(this, "TotalProgress", kTotalProgressCaption, {10, 50, 72, 17});
  TotalProgress->resize(160, 17);
  TotalProgressBar = AddBar(this, "TotalProgressBar", {10, 70, 300, 10});
  WriteCacheText = AddLabel(this, "WriteCacheText", kWriteCacheCaption, {10, 90, 63, 17});
  WriteCacheText->resize(120, 17);
  BufferProgressBar = AddBar(this, "BufferProgressBar", {10, 110, 300, 10});
  Debug = new QPlainTextEdit(this);
  Debug->setObjectName("Debug");
  Debug->setReadOnly(true);
  Debug->setLineWrapMode(QPlainTextEdit::NoWrap);
  Debug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Wider and taller than their old 100 x 20: "Copy to Clipboard" is cut off in that size with
  // the desktop's usual fonts.
  Button1 = AddButton(this, "Button1", kCopyToClipboardCaption, {35, 218, 125, 24});
  CancelBtn = AddButton(this, "CancelBtn", "Cancel", {165, 218, 100, 24});
  OKButton = AddButton(this, "OKButton", "OK", {165, 218, 100, 24});
  OKButton->hide();
  ApplyLayout(true);

  connect(CancelBtn, &QPushButton::clicked, this, &TStatusWindow::CancelBtnClick);
  connect(OKButton, &QPushButton::clicked, this, &TStatusWindow::OKButtonClick);
  connect(Button1, &QPushButton::clicked, this, &TStatusWindow::Button1Click);

  // The page's users call its Show and AllowClose directly; the window follows them.
  follower_.setInterval(50);
  connect(&follower_, &QTimer::timeout, this, &TStatusWindow::Follow);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TStatusWindow::SetPage(TStatusPage* page) {
  page_ = page;
  follower_.start();
}

void TStatusWindow::ApplyLayout(bool withWriteCache) {
  WriteCacheText->setVisible(withWriteCache);
  BufferProgressBar->setVisible(withWriteCache);
  Debug->setGeometry(withWriteCache ? QRect(10, 130, 300, 80) : QRect(10, 90, 300, 120));
}

void TStatusWindow::Follow() {
  if (!page_) return;
  if (page_->Shown() && !isVisible()) {
    ApplyLayout(!page_->HideWriteCache);
    inhibitor_.Inhibit();
    show();
    raise();
  } else if (!page_->Shown() && isVisible()) {
    hide();
    ApplyLayout(true);
    inhibitor_.Release();
  }
  if (page_->CloseAllowed()) {
    CancelBtn->hide();
    OKButton->show();
  } else {
    OKButton->hide();
    CancelBtn->show();
    CancelBtn->setEnabled(page_->CancelEnabled());
  }
}

void TStatusWindow::AddLogLine(std::string_view line) {
  Debug->appendPlainText(ToQString(line));
}

void TStatusWindow::ClearLog() {
  Debug->clear();
}

void TStatusWindow::SetBar(StatusBar bar, int percent) {
  QProgressBar* target = bar == StatusBar::kTrack   ? TrackProgressBar
                         : bar == StatusBar::kTotal ? TotalProgressBar
                                                    : BufferProgressBar;
  target->setValue(std::clamp(percent, 0, 100));
}

void TStatusWindow::SetCaption(StatusCaption caption, std::string_view text) {
  QLabel* target = caption == StatusCaption::kTrackProgress   ? TrackProgress
                   : caption == StatusCaption::kTotalProgress ? TotalProgress
                                                              : Operation;
  target->setText(ToQString(text));
}

// The application title: on X11 it follows every window's own title, so a running operation's
// percentage shows in the task bar.
void TStatusWindow::SetTitle(std::string_view title) {
  QGuiApplication::setApplicationDisplayName(ToQString(title));
}

void TStatusWindow::CancelBtnClick() {
  if (page_) page_->Cancel();
  CancelBtn->setEnabled(false);
}

void TStatusWindow::OKButtonClick() {
  OKButton->hide();
  CancelBtn->show();
  close();
}

void TStatusWindow::Button1Click() {
  Debug->selectAll();
  QApplication::clipboard()->setText(Debug->toPlainText());
}

void TStatusWindow::closeEvent(QCloseEvent* event) {
  if (page_ && page_->Shown() && !page_->Close()) {
    event->ignore();
    return;
  }
  ApplyLayout(true);
  inhibitor_.Release();
  event->accept();
}

}  // namespace kl
