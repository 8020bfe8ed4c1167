#include "shell/ui/main_window.h"

#include <algorithm>

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>

#include "shell/app_texts.h"

namespace kl {

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The built-in background until skins are loaded: a dark blue fade with a faint disc.
QPixmap DefaultBackground(QSize size) {
  QPixmap picture(size);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fade(0, 0, 0, size.height());
  fade.setColorAt(0.0, QColor(38, 70, 130));
  fade.setColorAt(1.0, QColor(8, 14, 32));
  painter.fillRect(picture.rect(), fade);
  const QPointF centre(size.width() * 0.5, size.height() * 0.28);
  const qreal radius = size.height() * 0.24;
  QRadialGradient shine(centre, radius);
  shine.setColorAt(0.0, QColor(255, 255, 255, 30));
  shine.setColorAt(0.3, QColor(160, 200, 255, 70));
  shine.setColorAt(1.0, QColor(120, 160, 230, 40));
  painter.setPen(QPen(QColor(200, 220, 255, 90), 1.5));
  painter.setBrush(shine);
  painter.drawEllipse(centre, radius, radius);
  painter.setBrush(QColor(8, 14, 32));
  painter.drawEllipse(centre, radius * 0.18, radius * 0.18);
  return picture;
}

// The built-in button picture: a rounded tile in the button's own colour with a small disc.
QPixmap DefaultButtonPicture(QSize size, const QColor& colour, bool withDisc) {
  QPixmap picture(size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF tile = QRectF(picture.rect()).adjusted(2, 2, -2, -2);
  QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
  fill.setColorAt(0.0, colour.lighter(150));
  fill.setColorAt(1.0, colour.darker(160));
  painter.setPen(QPen(colour.lighter(180), 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(tile, 8, 8);
  if (withDisc) {
    const QPointF centre = tile.center();
    const qreal radius = std::min(tile.width(), tile.height()) * 0.3;
    painter.setPen(QPen(QColor(255, 255, 255, 200), 2));
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawEllipse(centre, radius, radius);
    painter.drawEllipse(centre, radius * 0.25, radius * 0.25);
  }
  return picture;
}

}  // namespace

FlatPictureButton::FlatPictureButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

void FlatPictureButton::SetGlyph(const QPixmap& glyph) {
  glyph_ = glyph;
  update();
}

QSize FlatPictureButton::sizeHint() const {
  return glyph_.isNull() ? QSize(75, 75) : glyph_.deviceIndependentSize().toSize();
}

void FlatPictureButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  if (glyph_.isNull()) return;
  if (!isEnabled()) {
    QStyleOption option;
    option.initFrom(this);
    painter.drawPixmap(rect(), style()->generatedIconPixmap(QIcon::Disabled, glyph_, &option));
    return;
  }
  painter.drawPixmap(rect(), glyph_);
  if (isDown() || isChecked()) painter.fillRect(rect(), QColor(0, 0, 0, 70));
  if (hasFocus()) {
    painter.setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName("Form1");
  setWindowTitle(ToQString(kMainCaption));
  setFixedSize(kClientWidth, kClientHeight);

  SkinImage = new QLabel(this);
  SkinImage->setObjectName("SkinImage");
  SkinImage->setGeometry(0, 0, kClientWidth, kClientHeight);
  SkinImage->setScaledContents(true);
  SkinImage->setPixmap(DefaultBackground(SkinImage->size()));

  VisualCueBtn = AddButton("VisualCueBtn", kVisualCueName, {10, 135, 75, 75}, QColor(40, 120, 200));
  FileSystemBuilderBtn = AddButton("FileSystemBuilderBtn", kFileSystemBuilderName,
                                   {85, 135, 75, 75}, QColor(60, 150, 90));
  CDExplorerBtn =
      AddButton("CDExplorerBtn", kCDExplorerName, {160, 135, 75, 75}, QColor(200, 140, 40));
  DeviceInfoBtn =
      AddButton("DeviceInfoBtn", kDeviceInformationName, {235, 135, 75, 75}, QColor(130, 80, 170));
  AboutBtn = AddButton("AboutBtn", kAboutName, {310, 135, 75, 75}, QColor(90, 110, 130));
  ExitBtn = AddButton("ExitBtn", kExitName, {10, 210, 375, 25}, QColor(170, 50, 50));

  connect(VisualCueBtn, &QAbstractButton::clicked, this, &TForm1::VisualCueClick);
  connect(FileSystemBuilderBtn, &QAbstractButton::clicked, this,
          &TForm1::FileSystemBuilderBtnClick);
  connect(CDExplorerBtn, &QAbstractButton::clicked, this, &TForm1::CDExplorerClick);
  connect(DeviceInfoBtn, &QAbstractButton::clicked, this, &TForm1::DeviceInformationButtonClick);
  connect(AboutBtn, &QAbstractButton::clicked, this, &TForm1::AboutClick);
  connect(ExitBtn, &QAbstractButton::clicked, this, &TForm1::ExitClick);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

FlatPictureButton* TForm1::AddButton(const char* objectName, std::string_view name,
                                     const QRect& place, const QColor& colour) {
  auto* button = new FlatPictureButton(this);
  button->setObjectName(objectName);
  button->setGeometry(place);
  button->setToolTip(ToQString(name));
  button->setAccessibleName(ToQString(name));
  button->SetGlyph(DefaultButtonPicture(place.size(), colour, place.height() > 40));
  return button;
}

// The tool windows arrive with their own subsystems; until then their buttons do nothing.
void TForm1::VisualCueClick() {}

void TForm1::FileSystemBuilderBtnClick() {}

void TForm1::CDExplorerClick() {}

void TForm1::DeviceInformationButtonClick() {}

void TForm1::AboutClick() {}

void TForm1::ExitClick() {
  close();
}

}  // namespace kl
