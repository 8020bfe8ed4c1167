// The keys every window answers as desktop users expect of it, whatever its controls: Escape
// closes a tool window (one that may not close yet refuses in its closeEvent), Enter presses
// the focused button, Shift+F10 and the menu key open the focused control's context menu. Tool
// tips stay long enough to be read.
#pragma once

#include <QWidget>

namespace kl {

// How long a tool tip stays.
inline constexpr int kToolTipMilliseconds = 20000;

enum class EscapeKey { kCloses, kIgnored };

// Installs the keys on `window`, and the tool tip time on it and on every control it has now:
// call it once its controls are made.
void InstallWindowKeys(QWidget& window, EscapeKey escape = EscapeKey::kCloses);

// Gives every item of the menus and menu bars of `window` that has none a mnemonic: the first
// letter of one of its words that no other item of its menu has, else any such letter. Done by
// InstallWindowKeys; menus whose captions change later call it again.
void AssignMnemonics(QWidget& window);
// The caption with its '&'s taken out: the text a user reads.
QString WithoutMnemonic(QString caption);

}  // namespace kl
