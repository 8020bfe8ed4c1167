// The row of buttons at the foot of a window: centred, in the order given, growing with their
// captions' font.
#pragma once

#include <QHBoxLayout>
#include <QWidget>
#include <initializer_list>

namespace kl {

inline QHBoxLayout* CentredButtonRow(std::initializer_list<QWidget*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (QWidget* button : buttons) row->addWidget(button);
  row->addStretch();
  return row;
}

}  // namespace kl
