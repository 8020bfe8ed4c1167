#include "isobuilder/ui/fsb_status_window.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "isobuilder/iso_texts.h"
#include "platform/ui/qt_text.h"
#include "status/status_page.h"

namespace kl {

TFSBStatusPage::TFSBStatusPage(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
  setObjectName("FSBStatusPage");
  setWindowTitle("Status");
  setFixedSize(kClientWidth, kClientHeight);
  Progress = new QLabel("Progress", this);
  Progress->setObjectName("Progress");
  Progress->setGeometry(10, 10, 160, 17);
  Operation = new QLabel(ToQString(kBuildingFileSystemCaption), this);
  Operation->setObjectName("Operation");
  Operation->setGeometry(120, 10, 190, 17);
  Operation->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName("ProgressBar");
  ProgressBar->setGeometry(10, 30, 300, 10);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  Debug = new QPlainTextEdit(this);
  Debug->setObjectName("Debug");
  Debug->setGeometry(10, 50, 300, 160);
  Debug->setReadOnly(true);
  Debug->setLineWrapMode(QPlainTextEdit::NoWrap);
  Debug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Button1 = new QPushButton(ToQString(kCopyToClipboardCaption), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(35, 218, 125, 24);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setGeometry(165, 218, 100, 24);
  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setGeometry(165, 218, 100, 24);
  OKButton->hide();
  connect(CancelBtn, &QPushButton::clicked, this, &TFSBStatusPage::CancelBtnClick);
  connect(OKButton, &QPushButton::clicked, this, &TFSBStatusPage::OKButtonClick);
  connect(Button1, &QPushButton::clicked, this, &TFSBStatusPage::Button1Click);
  follower_.setInterval(50);
  connect(&follower_, &QTimer::timeout, this, &TFSBStatusPage::Follow);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void TFSBStatusPage::Start(QWidget* hidden) {
  hidden_ = hidden;
  if (hidden_) hidden_->hide();
  inhibitor_.Inhibit();
  Follow();
  show();
  raise();
  follower_.start();
}

void TFSBStatusPage::Follow() {
  if (!status_) return;
  OKButton->setVisible(status_->OkVisible());
  CancelBtn->setVisible(!status_->OkVisible());
  CancelBtn->setEnabled(status_->CancelEnabled());
}

void TFSBStatusPage::AddLogLine(std::string_view line) {
  Debug->appendPlainText(ToQString(line));
}

void TFSBStatusPage::ClearLog() {
  Debug->clear();
}

void TFSBStatusPage::SetBar(StatusBar /*bar*/, int percent) {
  ProgressBar->setValue(std::clamp(percent, 0, 100));
}

void TFSBStatusPage::SetCaption(StatusCaption caption, std::string_view text) {
  (caption == StatusCaption::kOperation ? Operation : Progress)->setText(ToQString(text));
}

void TFSBStatusPage::SetTitle(std::string_view title) {
  QGuiApplication::setApplicationDisplayName(ToQString(title));
}

void TFSBStatusPage::CancelBtnClick() {
  if (status_) status_->Cancel();
  CancelBtn->setEnabled(false);
}

void TFSBStatusPage::OKButtonClick() {
  if (status_) status_->Acknowledge();
  OKButton->hide();
  CancelBtn->show();
  close();
}

void TFSBStatusPage::Button1Click() {
  Debug->selectAll();
  QApplication::clipboard()->setText(Debug->toPlainText());
}

void TFSBStatusPage::closeEvent(QCloseEvent* event) {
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
