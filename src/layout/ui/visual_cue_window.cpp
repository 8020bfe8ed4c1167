/*
 * Puts the layout panel above a drop hint and turns files dropped on the window into an import by
 * that panel. The enter, move and drop handlers share one test, which passes when at least one URL
 * is a local file. The drop then extracts the names and queues the import on the event loop.
 */
#include "layout/ui/visual_cue_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "layout/layout_texts.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"

namespace kl {

namespace {

bool HasLocalFiles(const QMimeData* data) {
  // Web links mixed in with local files do not refuse the drag; DroppedFiles skips them.
  return data && data->hasUrls() && !VisualCueWindow::DroppedFiles(data->urls()).empty();
}

}  // namespace

VisualCueWindow::VisualCueWindow(UiServices& ui, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName("VisualCueForm");
  setWindowTitle(ToQString(kVisualCueCaption));
  setAcceptDrops(true);

  burner_ = new VisualCueBurner(ui, this);
  dropHint_ = new QLabel(ToQString(kVisualCueDropHint), this);
  dropHint_->setObjectName("DropHint");
  QFont bold = dropHint_->font();
  bold.setBold(true);
  dropHint_->setFont(bold);
  dropHint_->setAlignment(Qt::AlignCenter);
  dropHint_->setWordWrap(true);

  auto* whole = new QVBoxLayout(this);
  whole->setContentsMargins(10, 10, 10, 10);
  // Stretch 1 gives the panel the spare height.
  whole->addWidget(burner_, 1);
  whole->addWidget(dropHint_);

  // Wide enough for every column caption and a file name.
  const int width = 20 + burner_->ColumnsWidth();
  // The 20 is the left and right margins; columns of 600 give 740 wide, and below 500 the 640
  // minimum holds.
  resize(std::max(width + 120, 640), 400);
  KeepPlacement(*this);
  InstallWindowKeys(*this);
}

std::vector<std::string> VisualCueWindow::DroppedFiles(const QList<QUrl>& urls) {
  std::vector<std::string> files;
  for (const QUrl& url : urls) {
    // The file system's own bytes for the name, not its UTF-8 reading.
    if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return files;
}

void VisualCueWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (HasLocalFiles(event->mimeData())) {
    // Copy is forced because a source offering a move might delete its files afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

void VisualCueWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (HasLocalFiles(event->mimeData())) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

void VisualCueWindow::dropEvent(QDropEvent* event) {
  if (!HasLocalFiles(event->mimeData())) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // Imported once the drop has returned: the import's boxes would otherwise hold the file
  // manager's drag open until they are answered.
  const std::vector<std::string> files = DroppedFiles(event->mimeData()->urls());
  // The names are captured by value since they must outlive the event; with burner_ as context,
  // the call is dropped if the panel is destroyed first.
  QTimer::singleShot(0, burner_, [burner = burner_, files] { burner->ImportTrackFiles(files); });
}

}  // namespace kl
