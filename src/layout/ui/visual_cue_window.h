// The "Visual Cue" window: the CD layout, and under it the hint that track image files are
// dropped here from a file manager. Files dropped anywhere on the window join the layout in
// the order they were dropped.
#pragma once

#include <QLabel>
#include <QWidget>

#include <string>
#include <vector>

#include "layout/ui/visual_cue_burner.h"

namespace kl {

class UiServices;

class VisualCueWindow : public QWidget {
  Q_OBJECT

 public:
  explicit VisualCueWindow(UiServices& ui, QWidget* parent = nullptr);

  // The local files among dropped URLs, in their order; other URLs are not files to import.
  static std::vector<std::string> DroppedFiles(const QList<QUrl>& urls);

  // The layout panel: the program wires its commands to the windows they open.
  VisualCueBurner& Burner() { return *burner_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  VisualCueBurner* burner_ = nullptr;
  QLabel* dropHint_ = nullptr;
};

}  // namespace kl
