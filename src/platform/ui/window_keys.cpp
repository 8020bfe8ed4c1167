#include "platform/ui/window_keys.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace kl {

namespace {

// Sees the keys the window's controls left unused: key events travel up to the window when the
// focused control ignores them.
class WindowKeys : public QObject {
 public:
  WindowKeys(QWidget& window, EscapeKey escape)
      : QObject(&window), window_(window), escape_(escape) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &window_ || event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier &&
        escape_ == EscapeKey::kCloses) {
      window_.close();
      return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier) {
      if (auto* button = qobject_cast<QAbstractButton*>(window_.focusWidget())) {
        if (button->isEnabled()) button->animateClick();
        return true;
      }
      return false;
    }
    const bool menuKey = key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier;
    const bool shiftF10 = key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier;
    if (menuKey || shiftF10) return OpenContextMenu();
    return false;
  }

 private:
  // The menu of the focused control, at its current item or in its middle, as a right click
  // there would open it.
  bool OpenContextMenu() {
    QWidget* target = window_.focusWidget() ? window_.focusWidget() : &window_;
    QPoint at = target->rect().center();
    if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
      const QRect item = view->visualRect(view->currentIndex());
      if (item.isValid()) at = view->viewport()->mapTo(view, item.center());
    }
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &menu);
    return true;
  }

  QWidget& window_;
  EscapeKey escape_;
};

}  // namespace

void InstallWindowKeys(QWidget& window, EscapeKey escape) {
  window.installEventFilter(new WindowKeys(window, escape));
  AssignMnemonics(window);
  window.setToolTipDuration(kToolTipMilliseconds);
  for (QWidget* control : window.findChildren<QWidget*>()) {
    control->setToolTipDuration(kToolTipMilliseconds);
  }
}

namespace {

// Where the mnemonic of `caption` goes among the letters not in `used`: a word's first letter
// first, else any letter; -1 when none is left.
qsizetype MnemonicPlace(const QString& caption, const QString& used) {
  for (int pass = 0; pass < 2; ++pass) {
    for (qsizetype i = 0; i < caption.size(); ++i) {
      const QChar c = caption[i];
      if (!c.isLetterOrNumber() || used.contains(c.toLower())) continue;
      const bool wordStart = i == 0 || !caption[i - 1].isLetterOrNumber();
      if (pass == 1 || wordStart) return i;
    }
  }
  return -1;
}

// A menu whose author gave any item a mnemonic is left as it is.
void MarkMenu(const QList<QAction*>& actions) {
  const bool chosen = std::any_of(actions.begin(), actions.end(),
                                  [](const QAction* a) { return a->text().contains('&'); });
  QString used;
  for (QAction* action : actions) {
    if (chosen && action->menu()) MarkMenu(action->menu()->actions());
  }
  if (chosen) return;
  for (QAction* action : actions) {
    if (action->isSeparator() || action->text().isEmpty()) continue;
    if (!action->text().contains('&')) {
      QString text = action->text();
      const qsizetype at = MnemonicPlace(text, used);
      if (at >= 0) {
        used += text[at].toLower();
        text.insert(at, '&');
        action->setText(text);
      }
    }
    if (action->menu()) MarkMenu(action->menu()->actions());
  }
}

}  // namespace

void AssignMnemonics(QWidget& window) {
  for (QMenuBar* bar : window.findChildren<QMenuBar*>()) MarkMenu(bar->actions());
  for (QMenu* menu : window.findChildren<QMenu*>()) MarkMenu(menu->actions());
}

QString WithoutMnemonic(QString caption) {
  return caption.remove('&');
}

}  // namespace kl
