// Draws the program's icons in the hicolor theme's sizes: the program itself (a disc under a
// crescent moon), a cue sheet (a page listing tracks) and an ISO image (a page holding a disc).
// The installer copies them, and the program writes them into the user's data folder from the
// copy built into it. Run it again after changing a picture here and commit what it writes:
//
//   g++ -std=c++20 -fPIC tools/draw_icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw_icons
//   QT_QPA_PLATFORM=offscreen ./draw_icons .
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <functional>

namespace {

// Every icon is drawn on a 256 × 256 canvas and scaled; small sizes get thicker strokes.
constexpr qreal kCanvas = 256;

const QColor kNight(18, 34, 78);
const QColor kSky(52, 96, 170);
const QColor kGold(255, 190, 60);
const QColor kPaper(250, 250, 246);
const QColor kPaperEdge(120, 130, 150);

using Drawing = std::function<void(QPainter&, bool small)>;

void Disc(QPainter& p, QPointF centre, qreal radius, bool small) {
  QRadialGradient shine(centre, radius);
  shine.setColorAt(0.0, QColor(255, 255, 255));
  shine.setColorAt(0.45, QColor(200, 222, 255));
  shine.setColorAt(0.75, QColor(230, 200, 255));
  shine.setColorAt(1.0, QColor(150, 175, 225));
  p.setPen(QPen(QColor(70, 85, 120), small ? 8 : 4));
  p.setBrush(shine);
  p.drawEllipse(centre, radius, radius);
  p.setBrush(QColor(70, 85, 120));
  p.setPen(Qt::NoPen);
  p.drawEllipse(centre, radius * 0.26, radius * 0.26);
  p.setBrush(QColor(255, 255, 255));
  p.drawEllipse(centre, radius * 0.12, radius * 0.12);
}

// A sheet of paper with its top right corner folded; returns the area below the fold.
QRectF Page(QPainter& p, bool small) {
  const QRectF sheet(40, 12, 176, 232);
  const qreal fold = 48;
  QPainterPath outline;
  outline.moveTo(sheet.topLeft());
  outline.lineTo(sheet.right() - fold, sheet.top());
  outline.lineTo(sheet.right(), sheet.top() + fold);
  outline.lineTo(sheet.bottomRight());
  outline.lineTo(sheet.bottomLeft());
  outline.closeSubpath();
  p.setPen(QPen(kPaperEdge, small ? 8 : 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(kPaper);
  p.drawPath(outline);
  QPainterPath corner;
  corner.moveTo(sheet.right() - fold, sheet.top());
  corner.lineTo(sheet.right() - fold, sheet.top() + fold);
  corner.lineTo(sheet.right(), sheet.top() + fold);
  corner.closeSubpath();
  p.setBrush(QColor(215, 220, 230));
  p.drawPath(corner);
  return sheet.adjusted(20, fold + 8, -20, -16);
}

// A coloured band across the page's foot naming the type.
void Badge(QPainter& p, const QString& text, const QColor& colour, bool small) {
  const QRectF band(20, 168, 216, 68);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawRoundedRect(band, 14, 14);
  QFont font("DejaVu Sans");
  font.setPixelSize(small ? 62 : 54);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(band, Qt::AlignCenter, text);
}

void ProgramIcon(QPainter& p, bool small) {
  const QRectF tile(8, 8, 240, 240);
  QLinearGradient sky(tile.topLeft(), tile.bottomLeft());
  sky.setColorAt(0, kSky);
  sky.setColorAt(1, kNight);
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  p.drawRoundedRect(tile, 44, 44);
  Disc(p, QPointF(120, 140), 92, small);
  // The crescent: a gold circle with a second one cut out of it.
  QPainterPath moon;
  moon.addEllipse(QPointF(196, 62), 46, 46);
  QPainterPath bite;
  bite.addEllipse(QPointF(220, 44), 40, 40);
  p.setBrush(kGold);
  p.setPen(QPen(kNight, small ? 6 : 3));
  p.drawPath(moon.subtracted(bite));
}

void CueIcon(QPainter& p, bool small) {
  const QRectF text = Page(p, small);
  // Track lines: a number block and a line, as a sheet lists them.
  const QColor colours[] = {QColor(230, 120, 40), QColor(60, 160, 90), QColor(60, 110, 210)};
  const int rows = small ? 2 : 3;
  const qreal step = small ? 40 : 30;
  for (int i = 0; i < rows; ++i) {
    const qreal y = text.top() - 36 + i * step;
    p.setPen(Qt::NoPen);
    p.setBrush(colours[i]);
    p.drawRoundedRect(QRectF(text.left(), y, small ? 36 : 26, small ? 24 : 18), 4, 4);
    p.setBrush(QColor(150, 158, 175));
    p.drawRoundedRect(QRectF(text.left() + (small ? 46 : 36), y + (small ? 6 : 4),
                             text.width() - (small ? 66 : 70) + i * 10, small ? 12 : 10),
                      4, 4);
  }
  Badge(p, "CUE", QColor(214, 96, 30), small);
}

void IsoIcon(QPainter& p, bool small) {
  Page(p, small);
  Disc(p, QPointF(128, 108), small ? 62 : 58, small);
  Badge(p, "ISO", QColor(40, 90, 180), small);
}

QImage Render(int size, const Drawing& drawing) {
  QImage icon(size, size, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size / kCanvas, size / kCanvas);
  drawing(p, size < 96);
  p.end();
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString root = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : ".") + "/data/icons/hicolor";
  struct Icon {
    const char* folder;
    const char* name;
    Drawing drawing;
  };
  const Icon icons[] = {{"apps", "kestralune", ProgramIcon},
                        {"mimetypes", "application-x-cue", CueIcon},
                        {"mimetypes", "application-x-cd-image", IsoIcon}};
  for (int size : {48, 256}) {
    for (const Icon& icon : icons) {
      const QString folder = QString("%1/%2x%2/%3").arg(root).arg(size).arg(icon.folder);
      QDir().mkpath(folder);
      if (!Render(size, icon.drawing).save(folder + "/" + icon.name + ".png")) return 1;
    }
  }
  return 0;
}
