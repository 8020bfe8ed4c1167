// The controls both "Track Browser" windows share, found by their object names.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "support/ui/find_widget.h"

namespace kl::test {

// Whether the dump's columns line up as the user sees them: a narrow, a wide letter and a digit
// take the same room. QFontInfo::fixedPitch() is not asked: some monospaced fonts report false.
inline bool EqualAdvances(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal narrow = metrics.horizontalAdvance(QChar('i'));
  return narrow > 0 && metrics.horizontalAdvance(QChar('W')) == narrow &&
         metrics.horizontalAdvance(QChar('0')) == narrow;
}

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
