// The controls both "Track Browser" windows share, found by their object names.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "support/ui/find_widget.h"

namespace kl::test {

struct SectorBrowserControls {
  explicit SectorBrowserControls(const QWidget& window)
      : sector(Find<QLineEdit>(window, "CurrentSectorEdit")),
        refresh(Find<QPushButton>(window, "RefreshButton")),
        inc(Find<QPushButton>(window, "IncButton")),
        dec(Find<QPushButton>(window, "DecButton")),
        mode(Find<QComboBox>(window, "ModeComboBox")),
        autodetect(Find<QCheckBox>(window, "AutoSectorModeCheckBox")),
        dump(Find<QPlainTextEdit>(window, "RichEdit")),
        data(Find<QCheckBox>(window, "DataCheckBox")),
        subQ(Find<QCheckBox>(window, "SubQChannelCheckBox")),
        scramble(Find<QCheckBox>(window, "ScrambleCheckBox")) {}

  QLineEdit* sector;
  QPushButton* refresh;
  QPushButton* inc;
  QPushButton* dec;
  QComboBox* mode;
  QCheckBox* autodetect;
  QPlainTextEdit* dump;
  QCheckBox* data;
  QCheckBox* subQ;
  QCheckBox* scramble;
};

}  // namespace kl::test
