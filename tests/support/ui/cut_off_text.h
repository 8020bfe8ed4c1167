// What a user cannot read in a window: a visible caption or button smaller than its text needs,
// or two visible controls of one panel lying over each other.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace kl::test {

inline QString Described(const QWidget* w) {
  const auto* label = qobject_cast<const QLabel*>(w);
  const auto* button = qobject_cast<const QAbstractButton*>(w);
  const QString text = label ? label->text() : button ? button->text() : QString();
  return QString("%1 \"%2\" %3x%4 at %5,%6")
      .arg(w->objectName(), text)
      .arg(w->width())
      .arg(w->height())
      .arg(w->x())
      .arg(w->y());
}

// One line for each fault; none when every text is whole.
inline QStringList CutOffText(const QWidget& window) {
  QStringList faults;
  QList<QWidget*> shown;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window) || w->isWindow()) continue;
    const auto* label = qobject_cast<QLabel*>(w);
    const auto* button = qobject_cast<QAbstractButton*>(w);
    const bool text = (label && !label->text().isEmpty() && !label->hasScaledContents()) ||
                      (button && !button->text().isEmpty());
    if (!text) continue;
    shown << w;
    const QSize needed = w->minimumSizeHint();
    if (w->width() < needed.width() || w->height() < needed.height()) {
      faults << "cut: " + Described(w) +
                    QString(", needs %1x%2").arg(needed.width()).arg(needed.height());
    }
  }
  // Captions and buttons side by side must not cover each other, nor any control beside them.
  for (QWidget* w : shown) {
    QWidget* parent = w->parentWidget();
    if (qobject_cast<QAbstractScrollArea*>(parent)) continue;
    for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == w || !other->isVisibleTo(&window) || other->isWindow()) continue;
      if (w->geometry().intersects(other->geometry())) {
        faults << "overlap: " + Described(w) + " and " + Described(other);
      }
    }
  }
  return faults;
}

}  // namespace kl::test
