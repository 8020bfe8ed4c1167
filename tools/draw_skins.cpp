// Draws the pictures of the skins that come with the program: the built-in default skin (PNG,
// compiled into the program) and the light and dark skins installed beside it (PNG, and BMP
// and JPEG pictures so that every format a skin may use is shipped in one). Run it again after
// changing a picture here and commit what it writes:
//
//   g++ -std=c++20 -fPIC tools/draw_skins.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw_skins
//   QT_QPA_PLATFORM=offscreen ./draw_skins .
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <functional>

namespace {

// One skin's colours, from which the rest of the code paints. Draw hands a palette to Background
// for the main picture and to Strip for each button; Strip paints the tile and calls the button's
// glyph function on top, once per state. The finished pictures travel in a Set to Save, which
// picks the file format from the path's suffix. The palettes below fill these fields by position,
// so adding or moving a colour here means changing all three of them.
struct Palette {
  QColor backgroundTop, backgroundBottom, title, subtitle, tileTop, tileBottom, tileEdge, glyph,
      accent, label;
};

const Palette kDefault{{38, 70, 130},  {8, 14, 32},    {235, 242, 255}, {150, 180, 230},
                       {70, 110, 180}, {20, 40, 90},   {150, 190, 255}, {255, 255, 255},
                       {255, 190, 60}, {225, 235, 255}};
const Palette kLight{{246, 244, 236}, {205, 214, 226}, {40, 50, 70},    {90, 105, 130},
                     {255, 255, 255}, {214, 222, 234}, {120, 135, 160}, {40, 60, 95},
                     {214, 90, 40},   {40, 50, 70}};
const Palette kDark{{34, 34, 38},   {6, 6, 8},      {230, 230, 230}, {140, 140, 150},
                    {58, 58, 64},   {24, 24, 28},   {110, 110, 120}, {210, 210, 215},
                    {80, 200, 160}, {200, 200, 205}};

using Glyph = std::function<void(QPainter&, const QRectF&, const Palette&)>;

// The disc's colours are slightly see-through (alpha 230), so it takes a tint from whatever is
// painted beneath it.
void Disc(QPainter& p, QPointF centre, qreal radius, const Palette& c) {
  QRadialGradient shine(centre, radius);
  shine.setColorAt(0.0, QColor(255, 255, 255, 230));
  shine.setColorAt(0.5, QColor(190, 215, 255, 230));
  shine.setColorAt(1.0, QColor(150, 170, 220, 230));
  p.setPen(QPen(c.glyph, 1.5));
  p.setBrush(shine);
  p.drawEllipse(centre, radius, radius);
  // The hole is painted over the disc, not cut out. It takes the palette's tileBottom in every
  // state, even where Strip has changed the tile's own gradient.
  p.setBrush(c.tileBottom);
  p.drawEllipse(centre, radius * 0.22, radius * 0.22);
}

// The caption sits in a band 14 pixels high that ends 2 pixels above the bottom of the area. In a
// 73-pixel tile the area runs from 1.5 to 71.5, so the band covers 55.5 to 69.5 and the pictures
// above must end before that.
void Label(QPainter& p, const QRectF& r, const Palette& c, const QString& text) {
  QFont font("DejaVu Sans");
  font.setPixelSize(10);
  font.setBold(true);
  p.setFont(font);
  p.setPen(c.label);
  p.drawText(QRectF(r.left(), r.bottom() - 16, r.width(), 14), Qt::AlignCenter, text);
}

// Visual Cue: the tracks of a layout going onto a disc.
void VisualCueGlyph(QPainter& p, const QRectF& r, const Palette& c) {
  const qreal top = r.top() + 12;
  const QColor colours[] = {c.accent, QColor(90, 200, 120), QColor(110, 160, 255)};
  const qreal widths[] = {30, 22, 26};
  for (int i = 0; i < 3; ++i) {
    p.setPen(Qt::NoPen);
    p.setBrush(colours[i]);
    // Each bar is 7 high on a step of 10, which leaves gaps of 3. The middle bar is the shortest
    // because the disc reaches furthest left at that height.
    p.drawRoundedRect(QRectF(r.left() + 9, top + i * 10, widths[i], 7), 2, 2);
  }
  // Painted after the bars, so that the disc lies over the end of the first one.
  Disc(p, QPointF(r.right() - 21, top + 14), 14, c);
  Label(p, r, c, "Burn");
}

// File System Builder: a folder that becomes an image.
void BuilderGlyph(QPainter& p, const QRectF& r, const Palette& c) {
  QPainterPath folder;
  const qreal x = r.left() + 10, y = r.top() + 14;
  folder.moveTo(x, y + 4);
  folder.lineTo(x + 14, y + 4);
  folder.lineTo(x + 18, y + 9);
  folder.lineTo(x + 40, y + 9);
  folder.lineTo(x + 40, y + 36);
  folder.lineTo(x, y + 36);
  folder.closeSubpath();
  p.setPen(QPen(c.glyph, 1.5));
  p.setBrush(c.accent);
  p.drawPath(folder);
  // The disc comes after the folder and covers its lower right corner.
  Disc(p, QPointF(r.right() - 17, r.top() + 40), 12, c);
  Label(p, r, c, "Build ISO");
}

// CD Explorer: a disc under a magnifying glass.
void ExplorerGlyph(QPainter& p, const QRectF& r, const Palette& c) {
  const QPointF centre(r.center().x() - 6, r.top() + 28);
  Disc(p, centre, 17, c);
  const QPointF lens(centre.x() + 12, centre.y() + 6);
  p.setPen(QPen(c.accent, 5, Qt::SolidLine, Qt::RoundCap));
  // The handle is painted before the lens: it starts about 9.9 from the lens's centre, and the
  // ring, 7.5 to 10.5 from it, then hides the round end.
  p.drawLine(lens + QPointF(7, 7), lens + QPointF(16, 16));
  p.setPen(QPen(c.accent, 3));
  // A thin white fill, so that the disc under the lens still shows through.
  p.setBrush(QColor(255, 255, 255, 70));
  p.drawEllipse(lens, 9, 9);
  Label(p, r, c, "Explore");
}

// Device Information: a drive with its tray and an "i".
void DeviceGlyph(QPainter& p, const QRectF& r, const Palette& c) {
  const QRectF drive(r.left() + 8, r.top() + 18, r.width() - 16, 22);
  p.setPen(QPen(c.glyph, 1.5));
  // The body is a lighter shade of the tile's lower colour, to stand out from the tile in
  // whichever palette is used.
  p.setBrush(c.tileBottom.lighter(160));
  p.drawRoundedRect(drive, 3, 3);
  p.setBrush(c.tileBottom);
  p.drawRect(QRectF(drive.left() + 5, drive.top() + 9, 30, 4));
  p.setBrush(QColor(80, 220, 100));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(drive.right() - 16, drive.top() + 11), 2, 2);
  p.setBrush(c.accent);
  // The badge straddles the drive's upper right corner, so it has to be painted after the body.
  const QPointF badge(drive.right() - 4, drive.top() - 2);
  p.drawEllipse(badge, 9, 9);
  QFont font("DejaVu Serif");
  font.setPixelSize(14);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(badge.x() - 9, badge.y() - 9, 18, 18), Qt::AlignCenter, "i");
  Label(p, r, c, "Drives");
}

// About: a question mark in a ring.
void AboutGlyph(QPainter& p, const QRectF& r, const Palette& c) {
  const QPointF centre(r.center().x(), r.top() + 28);
  p.setPen(QPen(c.accent, 3));
  // The painter arrives with the tile's gradient still set as its brush; without this the ring
  // would be filled with it.
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, 17, 17);
  QFont font("DejaVu Sans");
  font.setPixelSize(24);
  font.setBold(true);
  p.setFont(font);
  p.setPen(c.glyph);
  p.drawText(QRectF(centre.x() - 17, centre.y() - 17, 34, 34), Qt::AlignCenter, "?");
  Label(p, r, c, "About");
}

// This tile is wide and only 23 pixels high, so the word stands beside the sign and not under it
// as Label would put it.
void ExitGlyph(QPainter& p, const QRectF& r, const Palette& c) {
  const QPointF centre(r.center().x() - 24, r.center().y());
  p.setPen(QPen(c.accent, 2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting at
  // 120 and sweeping 300 ends at 60, which leaves a 60-degree gap centred on the top for the
  // upright stroke.
  p.drawArc(QRectF(centre.x() - 6, centre.y() - 6, 12, 12), 120 * 16, 300 * 16);
  p.drawLine(centre + QPointF(0, -8), centre + QPointF(0, -1));
  QFont font("DejaVu Sans");
  font.setPixelSize(13);
  font.setBold(true);
  p.setFont(font);
  p.setPen(c.label);
  p.drawText(QRectF(centre.x() + 12, r.top(), 60, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
             "Exit");
}

// The four states side by side: normal, disabled (grey and faded), pressed (darker, glyph one
// pixel down and right, sunken edge) and held down (lit, with an accent edge).
QImage Strip(int width, int height, const Palette& c, const Glyph& glyph) {
  QImage strip(width * 4, height, QImage::Format_ARGB32_Premultiplied);
  strip.fill(Qt::transparent);
  for (int state = 0; state < 4; ++state) {
    // Each state gets an image of its own, so nothing a glyph paints can spill into the
    // neighbouring state, and the grey pass below touches one state only.
    QImage tile(width, height, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter p(&tile);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The inset of 1.5 is half the widest edge, the 3-pixel one of state 3, so that edge just fits
    // inside the tile.
    const QRectF box = QRectF(tile.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    QColor top = c.tileTop, bottom = c.tileBottom, edge = c.tileEdge;
    if (state == 2) {
      // Swapping the ends puts the dark colour at the top, which makes the tile look sunken. In
      // the default palette the top then starts from blue 90 and darkens to about 69, the bottom
      // from 180 to about 156.
      std::swap(top, bottom);
      top = top.darker(130);
      bottom = bottom.darker(115);
    } else if (state == 3) {
      // A colour that is already white, as the light palette's tileTop, cannot get lighter; there
      // the accent edge is what marks this state.
      top = top.lighter(125);
      bottom = bottom.lighter(125);
      edge = c.accent;
    }
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(edge, state == 3 ? 3 : 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(box, 8, 8);
    const QRectF inner = state == 2 ? box.translated(1, 1) : box;
    glyph(p, inner, c);
    // Painting must be over before the pixels are changed directly below.
    p.end();
    if (state == 1) {
      for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < width; ++x) {
          const int grey = qGray(line[x]);
          // An opaque pixel drops to alpha 114 (255 * 45 / 100, rounded down); a fully transparent
          // one stays at 0.
          const int alpha = qAlpha(line[x]) * 45 / 100;
          // The image format holds colours already multiplied by their alpha, so the grey is
          // scaled before it is stored: an opaque pixel of grey 200 becomes about 89 at alpha 114.
          line[x] = qPremultiply(qRgba(grey, grey, grey, alpha));
        }
      }
    }
    QPainter s(&strip);
    s.drawImage(state * width, 0, tile);
  }
  return strip;
}

QImage Background(const Palette& c, const QString& subtitle) {
  QImage picture(395, 245, QImage::Format_RGB32);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient fade(0, 0, 0, 245);
  fade.setColorAt(0, c.backgroundTop);
  fade.setColorAt(1, c.backgroundBottom);
  // A new QImage holds undefined pixels; this fill covers the whole picture, so no separate
  // clearing is needed.
  p.fillRect(picture.rect(), fade);
  // A large disc rising behind the title.
  const QPointF centre(330, 60);
  // With its centre at (330, 60) and a radius of 95, the disc runs past the top and right edges of
  // the picture and is cut off there.
  QRadialGradient shine(centre, 95);
  shine.setColorAt(0.0, QColor(255, 255, 255, 20));
  shine.setColorAt(0.6, QColor(c.subtitle.red(), c.subtitle.green(), c.subtitle.blue(), 60));
  shine.setColorAt(1.0, QColor(c.subtitle.red(), c.subtitle.green(), c.subtitle.blue(), 25));
  p.setPen(QPen(QColor(c.subtitle.red(), c.subtitle.green(), c.subtitle.blue(), 110), 1.5));
  p.setBrush(shine);
  p.drawEllipse(centre, 95, 95);
  p.setBrush(c.backgroundTop);
  p.drawEllipse(centre, 16, 16);
  QFont title("DejaVu Sans");
  title.setPixelSize(34);
  title.setBold(true);
  p.setFont(title);
  p.setPen(c.title);
  // Given a point, drawText takes it as the left end of the baseline, so the letters rise above y
  // = 58.
  p.drawText(QPointF(18, 58), "Kestralune");
  QFont small("DejaVu Sans");
  small.setPixelSize(13);
  p.setFont(small);
  p.setPen(c.subtitle);
  p.drawText(QPointF(20, 82), subtitle);
  p.setPen(QPen(c.accent, 2));
  p.drawLine(QPointF(20, 96), QPointF(150, 96));
  return picture;
}

// Draw fills these by position, so their order must match the order of its initialisers.
struct Set {
  QImage background, visualCue, builder, explorer, device, about, exit;
};

// Strip makes each button four tiles wide: 292 by 73 for the square ones and 1492 by 23 for Exit.
Set Draw(const Palette& c, const QString& subtitle) {
  return {Background(c, subtitle),        Strip(73, 73, c, VisualCueGlyph),
          Strip(73, 73, c, BuilderGlyph), Strip(73, 73, c, ExplorerGlyph),
          Strip(73, 73, c, DeviceGlyph),  Strip(73, 73, c, AboutGlyph),
          Strip(373, 23, c, ExitGlyph)};
}

bool Save(const QImage& image, const QString& path) {
  // BMP and JPEG keep no transparency: the strip is laid on the tile colour first.
  QImage out = image;
  if (!path.endsWith(".png")) {
    out = QImage(image.size(), QImage::Format_RGB32);
    // Black is what shows wherever the image is transparent, such as outside a tile's rounded
    // corners, and the faded disabled state darkens towards it.
    out.fill(QColor(0, 0, 0));
    QPainter p(&out);
    p.drawImage(0, 0, image);
  }
  // With no format named, Qt goes by the path's suffix. The quality of 88 is for JPEG; -1 leaves
  // the others at Qt's default.
  return out.save(path, nullptr, path.endsWith(".jpg") ? 88 : -1);
}

// Both extensions include their dot, since they are appended as they are and then decide the
// format in Save. The first failure returns false and leaves the files already written in place.
bool WriteSkin(const QString& folder, const QString& file, const QString& name,
               const QString& notes, const Set& set, const QString& pictureExt,
               const QString& buttonExt) {
  // The result is not checked here: if the folder cannot be made, the first Save fails.
  QDir().mkpath(folder);
  const QString names[] = {"main" + pictureExt,    "visualcue" + buttonExt, "builder" + buttonExt,
                           "explorer" + buttonExt, "devinfo" + buttonExt,   "about" + buttonExt,
                           "exit" + buttonExt};
  // Runs parallel to names: entry i is the picture saved under names[i], and the skin file below
  // refers to the same positions.
  const QImage* images[] = {&set.background, &set.visualCue, &set.builder, &set.explorer,
                            &set.device,     &set.about,     &set.exit};
  for (int i = 0; i < 7; ++i) {
    if (!Save(*images[i], folder + "/" + names[i])) return false;
  }
  QFile skin(folder + "/" + file);
  if (!skin.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&skin);
  // The pictures are listed by bare file name, without the folder, so they belong beside the skin
  // file.
  out << "[Kestralune Skin]\nKLVersion=1.0\n\n[Info]\nName=" << name
      << "\nVersion=1.0\nAuthor=The Kestralune developers\n"
         "Website=https://kestralune.example.org/skins\nNotes="
      << notes << "\n\n[Filenames]\nMainSkin=" << names[0] << "\nVisualCueBtn=" << names[1]
      << "\nFileSystemBuilderBtn=" << names[2] << "\nCDExplorerBtn=" << names[3]
      << "\nDeviceInfoBtn=" << names[4] << "\nAboutBtn=" << names[5] << "\nExitBtn=" << names[6]
      << "\n";
  // True exactly when the stream still reports Ok.
  return false == (out.status() != QTextStream::Ok);
}

}  // namespace

int main(int argc, char** argv) {
  // Qt needs the application object before text can be drawn, so it comes ahead of any Draw.
  QGuiApplication app(argc, argv);
  const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : ".";
  const Set builtIn = Draw(kDefault, "CD burning and copying");
  const QString defaults = root + "/src/shell/ui/skins/default";
  QDir().mkpath(defaults);
  // These point into builtIn, which must outlive the loop, and follow the same order as names. The
  // default skin gets its pictures only, with no skin file.
  const QImage* images[] = {&builtIn.background, &builtIn.visualCue, &builtIn.builder,
                            &builtIn.explorer,   &builtIn.device,    &builtIn.about,
                            &builtIn.exit};
  const char* names[] = {"main", "visualcue", "builder", "explorer", "devinfo", "about", "exit"};
  for (int i = 0; i < 7; ++i) {
    if (!Save(*images[i], defaults + "/" + names[i] + ".png")) return 1;
  }
  if (!WriteSkin(root + "/skins/light", "Light.KLS", "Light", "pale, for bright rooms",
                 Draw(kLight, "CD burning and copying"), ".png", ".png")) {
    return 1;
  }
  // The ".bmp" buttons go through the flattening in Save, whereas the light skin's PNG buttons
  // keep their transparency.
  if (!WriteSkin(root + "/skins/dark", "Dark.KLS", "Dark", "JPEG background, BMP buttons",
                 Draw(kDark, "CD burning and copying"), ".jpg", ".bmp")) {
    return 1;
  }
  return 0;
}
