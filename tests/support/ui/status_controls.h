// The controls both status windows have (the burn's and the file system builder's), found by
// the names they share.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "support/ui/find_widget.h"

namespace kl::test {

struct StatusControls {
  explicit StatusControls(const QWidget& window)
      : operation(Find<QLabel>(window, "Operation")),
        log(Find<QPlainTextEdit>(window, "Debug")),
        copy(Find<QPushButton>(window, "Button1")),
        cancel(Find<QPushButton>(window, "CancelBtn")),
        ok(Find<QPushButton>(window, "OKButton")) {}

  QLabel* operation;
  QPlainTextEdit* log;
  QPushButton* copy;
  QPushButton* cancel;
  QPushButton* ok;
};

}  // namespace kl::test
