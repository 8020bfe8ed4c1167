/*
 * Centres a window when it is first shown and puts it back where it was on later shows, through an
 * event filter that is the window's child and goes with it. KeepPlacement and RememberPlacement
 * share one such filter per window, whichever is called first. Settings are read once, in
 * RememberPlacement, which must come before the first show to replace the centring, and written at
 * each hide.
 */
#include "platform/ui/window_place.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace kl {

namespace {

class Placement : public QObject {
 public:
  explicit Placement(QWidget& window) : QObject(&window), window_(window) {
    setObjectName("Placement");
  }

  void Remember(Settings& settings) {
    settings_ = &settings;
    const std::optional<std::string> kept = settings.Read(PlacementKey(window_));
    if (!kept) return;
    const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(*kept));
    // A missing, empty or rejected value leaves placed_ false, so the first show still centres the
    // window.
    if (!geometry.isEmpty() && window_.restoreGeometry(geometry)) placed_ = true;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_) return false;
    if (event->type() == QEvent::Show) {
      // Hidden and shown again, a window the desktop placed can come back at the corner of the
      // screen: it is put back where it was.
      if (!left_.isEmpty()) {
        window_.restoreGeometry(left_);
      } else if (!placed_) {
        Centre();
      }
      placed_ = true;
    } else if (event->type() == QEvent::Hide) {
      left_ = window_.saveGeometry();
      if (settings_) {
        // A failed write is ignored; left_ still serves while the program runs.
        static_cast<void>(settings_->Write(PlacementKey(window_), left_.toBase64().toStdString()));
      }
    }
    return false;
  }

 private:
  // In the middle of the window it belongs to when that shows, else of the screen.
  void Centre() {
    const QWidget* owner = window_.parentWidget() ? window_.parentWidget()->window() : nullptr;
    QRect area;
    if (owner && owner->isVisible()) {
      area = owner->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      area = screen->availableGeometry();
    }
    // On a 1920x1080 area at 0,0 the centre is 959,539; a 400x300 window has its own at 199,149
    // and so moves to 760,390.
    if (area.isValid()) window_.move(area.center() - window_.rect().center());
  }

  QWidget& window_;
  Settings* settings_ = nullptr;
  QByteArray left_;
  bool placed_ = false;
};

Placement& PlacementOf(QWidget& window) {
  if (auto* kept = window.findChild<Placement*>("Placement", Qt::FindDirectChildrenOnly)) {
    return *kept;
  }
  auto* placement = new Placement(window);
  window.installEventFilter(placement);
  return *placement;
}

}  // namespace

void KeepPlacement(QWidget& window) {
  PlacementOf(window);
}

void RememberPlacement(QWidget& window, Settings& settings) {
  PlacementOf(window).Remember(settings);
}

// Windows with the same object name share one entry, so each remembered window needs its own.
std::string PlacementKey(const QWidget& window) {
  return "Window " + window.objectName().toStdString();
}

}  // namespace kl
