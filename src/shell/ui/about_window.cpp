/*
 * Builds the About window: a logo and a home page button painted in code, with the credits between
 * them as plain text. The constructor creates the children, has the credits' least size measured,
 * and then takes the window's size from the layout. A later font change measures the credits
 * again. The home page address decides whether the button is shown; a click hands it to the
 * desktop service, and an error box follows when it could not be opened.
 */
#include "shell/ui/about_window.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"
#include "shell/app_texts.h"

namespace kl {

namespace {

// Painted at the logo label's own size, 202 by 43, so the label shows it one to one. The text box
// starts at x = 46, clear of the disc, which ends at 21 + 19 = 40, and runs to the right edge.
QPixmap LogoPicture() {
  QPixmap picture(202, 43);
  picture.fill(Qt::black);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QRadialGradient shine(QPointF(21, 21), 19);
  shine.setColorAt(0.0, QColor(255, 255, 255));
  shine.setColorAt(1.0, QColor(120, 160, 230));
  painter.setPen(QPen(QColor(200, 220, 255), 1));
  painter.setBrush(shine);
  painter.drawEllipse(QPointF(21, 21), 19, 19);
  painter.setBrush(Qt::black);
  painter.drawEllipse(QPointF(21, 21), 4, 4);
  QFont font("DejaVu Sans");
  font.setPixelSize(25);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(235, 242, 255));
  painter.drawText(QRectF(46, 0, 156, 43), Qt::AlignVCenter | Qt::AlignLeft, "Kestralune");
  return picture;
}

// Four states of the home page button: a globe, greyed, sunken and lit.
QPixmap HomePagePicture() {
  // The tiles lie side by side in the order FlatPictureButton::StateIndex counts: 0 normal, 1
  // disabled, 2 pressed, 3 checked. The button cuts the strip into four equal widths, so the width
  // must stay a multiple of four.
  QPixmap strip(4 * 73, 73);
  strip.fill(Qt::transparent);
  QPainter painter(&strip);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int state = 0; state < 4; ++state) {
    // Two pixels stay free around the 69-pixel square, so its 2-pixel outline, half of which falls
    // outside, does not run into the next tile.
    const QRectF tile(state * 73 + 2, 2, 69, 69);
    const QColor base = state == 1   ? QColor(90, 90, 90)
                        : state == 2 ? QColor(25, 45, 95)
                        : state == 3 ? QColor(80, 125, 200)
                                     : QColor(50, 85, 150);
    painter.setPen(QPen(state == 3 ? QColor(255, 190, 60) : base.lighter(160), 2));
    painter.setBrush(base);
    painter.drawRoundedRect(tile, 8, 8);
    // The globe sits 6 pixels above the middle to leave room for the caption; pressed, it moves
    // one pixel right and down.
    const QPointF centre = tile.center() + QPointF(state == 2 ? 1 : 0, -6 + (state == 2 ? 1 : 0));
    painter.setPen(QPen(state == 1 ? QColor(170, 170, 170) : QColor(255, 255, 255), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 17, 17);
    painter.drawEllipse(centre, 7, 17);
    painter.drawLine(centre - QPointF(17, 0), centre + QPointF(17, 0));
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(tile.left(), tile.bottom() - 17, tile.width(), 14), Qt::AlignCenter,
                     "Home page");
  }
  return strip;
}

}  // namespace

AboutWindow::AboutWindow(Desktop& desktop, UiServices& ui, std::string homePage, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      desktop_(desktop),
      ui_(ui),
      homePage_(std::move(homePage)) {
  setObjectName("AboutForm");
  setWindowTitle(ToQString(kAboutName));
  setMinimumSize(kClientWidth, kClientHeight);
  setAutoFillBackground(true);
  // Black here, in the logo and behind the credits lets the three merge into one surface.
  QPalette colours = palette();
  colours.setColor(QPalette::Window, Qt::black);
  setPalette(colours);

  logo_ = new QLabel(this);
  logo_->setObjectName("Logo");
  logo_->setFixedSize(202, 43);
  logo_->setScaledContents(true);
  logo_->setPixmap(LogoPicture());

  credits_ = new QPlainTextEdit(this);
  credits_->setObjectName("Credits");

  credits_->setReadOnly(true);
  credits_->setFrameShape(QFrame::NoFrame);
  credits_->setFocusPolicy(Qt::NoFocus);
  credits_->setTextInteractionFlags(Qt::NoTextInteraction);
  credits_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette text = credits_->palette();
  text.setColor(QPalette::Base, Qt::black);
  text.setColor(QPalette::Text, Qt::white);
  credits_->setPalette(text);
  credits_->setPlainText(ToQString(kAboutCredits));

  homePageButton_ = new FlatPictureButton(this);
  homePageButton_->setObjectName("HomePageButton");
  homePageButton_->setToolTip(ToQString(kHomePageName));
  homePageButton_->setAccessibleName(ToQString(kHomePageName));
  homePageButton_->SetGlyph(HomePagePicture());
  homePageButton_->setFixedSize(75, 75);
  connect(homePageButton_, &QAbstractButton::clicked, this, &AboutWindow::HomePageButtonClick);
  // No address, no button: a link that leads nowhere is worse than none.
  homePageButton_->setVisible(IsWebAddress(homePage_));
  // Must come before the resize below, which takes the credits' least size through the layout.
  FitCredits();

  // The credits take the room their lines need at the window's font; the window grows with
  // them from today's size.
  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(14, 16, 14, 16);
  whole->addWidget(logo_, 0, Qt::AlignHCenter);
  whole->addStretch(3);
  whole->addWidget(credits_);
  whole->addStretch(1);
  whole->addWidget(homePageButton_, 0, Qt::AlignHCenter);
  resize(minimumSizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));

  KeepPlacement(*this);
  InstallWindowKeys(*this);
}

// The widest line gives the width and the line count the height. With a document margin of 4,
// `margin` is 2 * 4 + 2 = 10, so a widest line of 200 pixels needs 214, and 12 lines of 15 pixels
// need 190.
void AboutWindow::FitCredits() {
  const QFontMetrics metrics(credits_->font());
  const QStringList lines = credits_->toPlainText().split('\n');
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  // The document's margin on each side, and a pixel of rounding.
  const int margin = 2 * static_cast<int>(std::ceil(credits_->document()->documentMargin())) + 2;
  credits_->setMinimumSize(widest + margin + 4,
                           metrics.lineSpacing() * static_cast<int>(lines.size()) + margin);
}

void AboutWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The credits' least size was measured in the old font.
  if (event->type() == QEvent::FontChange) FitCredits();
}

void AboutWindow::HomePageButtonClick() {
  // A true result means the address was not opened.
  if (desktop_.OpenWebAddress(homePage_)) ui_.Error(WebAddressNotOpenedText(homePage_));
}

}  // namespace kl
