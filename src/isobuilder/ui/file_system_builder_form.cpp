/*
 * Shows a window in which the user gathers files and folders by dropping them and then has an ISO
 * 9660 image built from them. The nodes live in the FileSystemTree; the tree widget only mirrors
 * them, each item holding the address of its node. A drop is filtered to local paths, handed to
 * the FileSystemTree, and the nodes it gained are then given items. Removal must touch both sides,
 * the node first and then its item, or an item would be left pointing to a node that is gone.
 * Building asks for a file name, calls the tree and then may start the status page.
 */
#include "isobuilder/ui/file_system_builder_form.h"

#include <functional>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"

namespace kl {

namespace {

// Only local files can be added; a drop that holds anything else is refused whole.
std::vector<std::string> LocalPaths(const QMimeData* data) {
  // An empty result means "refuse" to both drag handlers, whether there is no data, no URL or a
  // URL that is not local. Two local files and one web link therefore give no paths at all, not
  // two.
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

}  // namespace

// The order of creation matters: the status needs the page, the page is then given a plain pointer
// back to the status, and the tree takes a reference to the status.
TFileSystemBuilderForm::TFileSystemBuilderForm(UiServices& ui, UiThread& uiThread, QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(ui) {
  setObjectName("FileSystemBuilderForm");
  setWindowTitle("File System Builder");
  resize(587, 423);
  statusPage_ = std::make_unique<TFSBStatusPage>();
  status_ = std::make_unique<FsbStatus>(*statusPage_);
  statusPage_->SetStatus(status_.get());
  tree_ = std::make_unique<FileSystemTree>(ui, uiThread, *status_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  Panel1 = new QLabel("Use your file manager to drag and drop files and directories into the tree",
                      this);
  Panel1->setObjectName("Panel1");
  Panel1->setFixedHeight(41);
  Panel1->setAlignment(Qt::AlignCenter);
  QFont bold = Panel1->font();
  bold.setBold(true);
  Panel1->setFont(bold);
  FileSystemBuilder = new QTreeWidget(this);
  FileSystemBuilder->setObjectName("FileSystemBuilder");
  FileSystemBuilder->setHeaderHidden(true);
  FileSystemBuilder->setIndentation(19);
  // The tree widget turns drops down so that a drag over it goes to the form, whose own handlers
  // check the paths.
  FileSystemBuilder->setAcceptDrops(false);
  // With at most one item selected, the methods below can take the first selected item as the
  // whole selection.
  FileSystemBuilder->setSelectionMode(QAbstractItemView::SingleSelection);
  FileSystemBuilder->installEventFilter(this);
  // Two filters are needed because keys go to the tree widget, which has the focus, while mouse
  // events go to its viewport.
  FileSystemBuilder->viewport()->installEventFilter(this);
  connect(FileSystemBuilder, &QTreeWidget::itemExpanded, this,
          &TFileSystemBuilderForm::ShowFolderState);
  connect(FileSystemBuilder, &QTreeWidget::itemCollapsed, this,
          &TFileSystemBuilderForm::ShowFolderState);
  BuildButton = new QPushButton("Build ISO 9660 File System", this);
  BuildButton->setObjectName("BuildButton");
  BuildButton->setFixedSize(185, 25);
  layout->addWidget(Panel1);
  layout->addWidget(FileSystemBuilder, 1);
  layout->addWidget(BuildButton, 0, Qt::AlignCenter);
  setAcceptDrops(true);
  connect(BuildButton, &QPushButton::clicked, this, &TFileSystemBuilderForm::BuildButtonClick);
  // There may be no primary screen, and then the window stays where the system puts it. Otherwise
  // the form's own centre is subtracted from the screen's: on a free area of 1920 by 1080 at the
  // origin, (959, 539) less (293, 211) puts the corner at (666, 328).
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TFileSystemBuilderForm::~TFileSystemBuilderForm() = default;

// An enter event that is not accepted brings no drop. The action is forced to copy because a
// source told "move" may delete its originals afterwards.
void TFileSystemBuilderForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalPaths(event->mimeData()).empty() && (event->possibleActions() & Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

void TFileSystemBuilderForm::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = LocalPaths(event->mimeData());
  if (paths.empty()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  DropFileTargetDrop(paths);
}

// No item gives a null node, which the callers take as the top level. The cast must mirror the one
// in AddItems, which stores the address as a quintptr.
FsNode* TFileSystemBuilderForm::NodeOf(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<FsNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void TFileSystemBuilderForm::DropFileTargetDrop(const std::vector<std::string>& paths) {
  // The drop goes where the user sees the selection: into the selected folder, or the top
  // level when nothing is selected.
  const QList<QTreeWidgetItem*> selected = FileSystemBuilder->selectedItems();
  QTreeWidgetItem* parentItem = selected.isEmpty() ? nullptr : selected.front();
  FsNode* parent = NodeOf(parentItem);
  // This must stay a reference: the list grows during AddFileList, and the size is read again
  // afterwards. With 3 nodes before and 2 added, AddItems starts at index 3, which relies on new
  // nodes going to the end.
  const FsNodeList& siblings = parent ? parent->children : tree_->TopLevel();
  const size_t before = siblings.size();
  tree_->AddFileList(paths, parent);
  // Only the new nodes get items, so the rest of the tree keeps its state.
  AddItems(siblings, before, parentItem);
  if (parentItem && siblings.size() > before) parentItem->setExpanded(true);
}

// Gives items to the nodes from index first on and, for a directory, to everything below it by
// calling itself from index 0.
void TFileSystemBuilderForm::AddItems(const FsNodeList& nodes, size_t first,
                                      QTreeWidgetItem* parent) {
  for (size_t i = first; i < nodes.size(); ++i) {
    const FsNode& node = *nodes[i];
    const std::string& name =
        node.record.LongName.empty() ? node.record.IsoName : node.record.LongName;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FileSystemBuilder);
    item->setText(0, ToQString(name));
    // The node's address has to be in place before the item is expanded, since the expansion
    // signal leads to ShowFolderState, which looks the node up.
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    if (node.IsDirectory()) {
      AddItems(node.children, 0, item);
      item->setExpanded(true);
    }
    // Files send no expansion signal, so their icon is set by this call alone.
    ShowFolderState(item);
  }
}

void TFileSystemBuilderForm::ShowFolderState(QTreeWidgetItem* item) {
  const FsNode* node = NodeOf(item);
  if (node == nullptr) return;
  const QStyle::StandardPixmap picture = !node->IsDirectory() ? QStyle::SP_FileIcon
                                         : item->isExpanded() ? QStyle::SP_DirOpenIcon
                                                              : QStyle::SP_DirClosedIcon;
  item->setIcon(0, style()->standardIcon(picture));
}

void TFileSystemBuilderForm::RemoveSelected() {
  const QList<QTreeWidgetItem*> selected = FileSystemBuilder->selectedItems();
  if (selected.isEmpty() || tree_->Building()) return;
  QTreeWidgetItem* item = selected.front();
  // The node's address is read from the item, so the item can only be deleted after this call.
  tree_->Remove(NodeOf(item));
  delete item;  // with its children
}

// Returning true keeps the event from the tree widget; whatever is not handled here goes on to it
// through the base class.
bool TFileSystemBuilderForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FileSystemBuilder && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    RemoveSelected();
    return true;
  }
  if (watched == FileSystemBuilder->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton &&
        FileSystemBuilder->itemAt(mouse->position().toPoint()) == nullptr) {
      // So that the next drop lands at the top level.
      FileSystemBuilder->clearSelection();
      FileSystemBuilder->setCurrentItem(nullptr);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TFileSystemBuilderForm::BuildButtonClick() {
  if (tree_->Empty()) return;
  FilePrompt prompt;
  prompt.title = "Save ISO 9660 image";
  const std::optional<std::string> fileName = ui_.PromptSaveFile(prompt);
  if (!fileName) return;
  // A true result ends the click here, and the status page is started only on false.
  if (tree_->BuildImage(*fileName)) return;
  statusPage_->Start(this);
}

}  // namespace kl
