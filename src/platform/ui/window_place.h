// Where windows appear: a window is first shown in the middle of the window it belongs to (its
// parent's), or of the screen; after that wherever the user left it, also after it was hidden
// while a status window showed. With settings, its place and size outlast the program.
#pragma once

#include <QWidget>

#include "platform/settings.h"

namespace kl {

// Call once, in the window's constructor.
void KeepPlacement(QWidget& window);

// Keeps the window's place and size in `settings` under a key of its object name, and takes
// them back from there now; `settings` must outlive the window.
void RememberPlacement(QWidget& window, Settings& settings);

// The settings key of a window's place and size.
std::string PlacementKey(const QWidget& window);

}  // namespace kl
