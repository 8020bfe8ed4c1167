/*
 * Shows the window in which files and folders are collected, by drop or by button, and built into
 * an ISO 9660 image. Drops, the file prompt and the folder prompt all end in DropFileTargetDrop,
 * which passes the paths to the FileSystemTree and then adds items for the nodes it gained. The
 * tree owns the data; the view's items hold only node addresses, so a node and its item must be
 * removed together. Keys and clicks on the view are caught by an event filter. A build asks for a
 * file name, calls the tree and then may start the status window.
 */
#include "isobuilder/ui/file_system_builder_window.h"

#include <functional>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "isobuilder/iso_texts.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_keys.h"
#include "platform/ui/window_place.h"

namespace kl {

namespace {

// Only local files can be added; a drop that holds anything else is refused whole.
std::vector<std::string> LocalPaths(const QMimeData* data) {
  // The list is all or nothing: one URL that is not local throws away the paths gathered so far,
  // and the callers read an empty list as a refusal.
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

}  // namespace

// The status window comes first because the status is built on it. The window then gets a plain
// pointer to the status, and the tree a reference, so the status must exist before either of those
// steps.
FileSystemBuilderWindow::FileSystemBuilderWindow(UiServices& ui, UiThread& uiThread,
                                                 QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(ui) {
  setObjectName("FileSystemBuilderForm");
  setWindowTitle("File System Builder");
  resize(587, 423);
  statusWindow_ = std::make_unique<FsbStatusWindow>();
  status_ = std::make_unique<FsbStatus>(*statusWindow_);
  statusWindow_->SetStatus(status_.get());
  tree_ = std::make_unique<FileSystemTree>(ui, uiThread, *status_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 10, 10, 10);
  dropHint_ = new QLabel(
      "Use your file manager to drag and drop files and directories into the tree", this);
  // The object names differ from the member names here and for the view, so a lookup or style
  // sheet by object name has to use "Panel1" and "FileSystemBuilder".
  dropHint_->setObjectName("Panel1");
  dropHint_->setMinimumHeight(41);
  dropHint_->setAlignment(Qt::AlignCenter);
  QFont bold = dropHint_->font();
  bold.setBold(true);
  dropHint_->setFont(bold);
  treeView_ = new QTreeWidget(this);
  treeView_->setObjectName("FileSystemBuilder");
  treeView_->setHeaderHidden(true);
  treeView_->setIndentation(19);
  // Drops are left to this window: a drag over the view passes to its parent, where the paths are
  // checked.
  treeView_->setAcceptDrops(false);
  treeView_->setSelectionMode(QAbstractItemView::SingleSelection);
  treeView_->installEventFilter(this);
  // The viewport needs the filter as well, because it receives the mouse events while the view
  // itself receives the keys.
  treeView_->viewport()->installEventFilter(this);
  connect(treeView_, &QTreeWidget::itemExpanded, this, &FileSystemBuilderWindow::ShowFolderState);
  connect(treeView_, &QTreeWidget::itemCollapsed, this, &FileSystemBuilderWindow::ShowFolderState);
  buildButton_ = new QPushButton("Build ISO 9660 File System", this);
  buildButton_->setObjectName("BuildButton");
  // At least today's size, larger when the font needs it.
  buildButton_->setMinimumSize(185, 25);
  layout->addWidget(dropHint_);
  layout->addWidget(treeView_, 1);
  addFilesButton_ = new QPushButton(ToQString(kAddFilesCaption), this);
  addFilesButton_->setObjectName("AddFilesButton");
  addFolderButton_ = new QPushButton(ToQString(kAddFolderCaption), this);
  addFolderButton_->setObjectName("AddFolderButton");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(addFilesButton_);
  buttons->addWidget(addFolderButton_);
  // The stretch takes up the spare width, which keeps the two Add buttons on the left and the
  // Build button on the right.
  buttons->addStretch(1);
  buttons->addWidget(buildButton_);
  layout->addLayout(buttons);
  setAcceptDrops(true);
  connect(addFilesButton_, &QPushButton::clicked, this, &FileSystemBuilderWindow::AddFilesClick);
  connect(addFolderButton_, &QPushButton::clicked, this, &FileSystemBuilderWindow::AddFolderClick);
  connect(buildButton_, &QPushButton::clicked, this, &FileSystemBuilderWindow::BuildButtonClick);
  // This comes after resize, so 587 by 423 is the size the window has before its placement is
  // dealt with.
  KeepPlacement(*this);
  InstallWindowKeys(*this);
}

FileSystemBuilderWindow::~FileSystemBuilderWindow() = default;

// Only an accepted enter event can lead to a drop. Copy is set explicitly, since a source that is
// told its files were moved may delete them.
void FileSystemBuilderWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalPaths(event->mimeData()).empty() && (event->possibleActions() & Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }
}

void FileSystemBuilderWindow::dropEvent(QDropEvent* event) {
  const std::vector<std::string> paths = LocalPaths(event->mimeData());
  if (paths.empty()) return;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  DropFileTargetDrop(paths);
}

// Null stands for "no item" and so for the top level. AddItems stores the address under the same
// role and as the same integer type; a change to one must be made in both.
FsNode* FileSystemBuilderWindow::NodeOf(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<FsNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void FileSystemBuilderWindow::DropFileTargetDrop(const std::vector<std::string>& paths) {
  // The drop goes where the user sees the selection: into the selected folder, or the top
  // level when nothing is selected.
  const QList<QTreeWidgetItem*> selected = treeView_->selectedItems();
  QTreeWidgetItem* parentItem = selected.isEmpty() ? nullptr : selected.front();
  FsNode* parent = NodeOf(parentItem);
  // The reference lets the size be compared before and after AddFileList. If 2 nodes join a folder
  // of 3, items are made for indexes 3 and 4; if nothing was added, AddItems has nothing to do and
  // the folder is not opened.
  const FsNodeList& siblings = parent ? parent->children : tree_->TopLevel();
  const size_t before = siblings.size();
  tree_->AddFileList(paths, parent);
  // Only the new nodes get items, so the rest of the tree keeps its state.
  AddItems(siblings, before, parentItem);
  if (parentItem && siblings.size() > before) parentItem->setExpanded(true);
}

void FileSystemBuilderWindow::AddItems(const FsNodeList& nodes, size_t first,
                                       QTreeWidgetItem* parent) {
  for (size_t i = first; i < nodes.size(); ++i) {
    const FsNode& node = *nodes[i];
    const std::string& name =
        node.record.LongName.empty() ? node.record.IsoName : node.record.LongName;
    // Passing the parent to the constructor also appends the item there, so items keep the order
    // of the nodes. A null parent makes a top-level item.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(treeView_);
    item->setText(0, ToQString(name));
    // Stored before setExpanded below, whose signal calls ShowFolderState and needs the node.
    item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
    if (node.IsDirectory()) {
      AddItems(node.children, 0, item);
      item->setExpanded(true);
    }
    ShowFolderState(item);
  }
}

// Runs both as the handler of the expand and collapse signals and directly from AddItems, which is
// how files and folders that were never toggled get their icon.
void FileSystemBuilderWindow::ShowFolderState(QTreeWidgetItem* item) {
  const FsNode* node = NodeOf(item);
  if (node == nullptr) return;
  const QStyle::StandardPixmap picture = !node->IsDirectory() ? QStyle::SP_FileIcon
                                         : item->isExpanded() ? QStyle::SP_DirOpenIcon
                                                              : QStyle::SP_DirClosedIcon;
  item->setIcon(0, style()->standardIcon(picture));
}

void FileSystemBuilderWindow::RemoveSelected() {
  const QList<QTreeWidgetItem*> selected = treeView_->selectedItems();
  // Nothing is removed while a build runs, so the Delete key has no effect then.
  if (selected.isEmpty() || tree_->Building()) return;
  QTreeWidgetItem* item = selected.front();
  // The order is fixed: the item supplies the node's address, so it must outlive this call.
  tree_->Remove(NodeOf(item));
  delete item;  // with its children
}

// A handled event returns true and goes no further. Delete acts on release and Enter on press, so
// each is matched by event type as well as by key.
bool FileSystemBuilderWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == treeView_ && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    RemoveSelected();
    return true;
  }
  if (watched == treeView_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // There may be no current item, and a file or an empty folder has no children; in those cases
    // Enter passes on to the view unchanged.
    QTreeWidgetItem* current = treeView_->currentItem();
    // Enter opens or closes a folder, as a double click does.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && current && current->childCount() > 0) {
      current->setExpanded(!current->isExpanded());
      return true;
    }
  }
  if (watched == treeView_->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton &&
        treeView_->itemAt(mouse->position().toPoint()) == nullptr) {
      // So that the next drop lands at the top level.
      treeView_->clearSelection();
      // The current item is separate from the selection; if it stayed, Enter would still open or
      // close that folder.
      treeView_->setCurrentItem(nullptr);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Files chosen here take the same way as dropped ones, so they go into the selected folder. An
// empty list means there is nothing to add.
void FileSystemBuilderWindow::AddFilesClick() {
  FilePrompt prompt;
  prompt.title = std::string(kAddFilesTitle);
  const std::vector<std::string> files = ui_.PromptOpenFiles(prompt);
  if (!files.empty()) DropFileTargetDrop(files);
}

void FileSystemBuilderWindow::AddFolderClick() {
  FilePrompt prompt;
  prompt.title = std::string(kAddFolderTitle);
  const std::optional<std::string> folder = ui_.PromptFolder(prompt);
  // The one folder is wrapped in a list because DropFileTargetDrop takes many paths.
  if (folder) DropFileTargetDrop({*folder});
}

// An empty tree or a prompt without a file name ends the click quietly. BuildImage is called
// before the status window starts, and a true result leaves that window unstarted.
void FileSystemBuilderWindow::BuildButtonClick() {
  if (tree_->Empty()) return;
  FilePrompt prompt;
  prompt.title = "Save ISO 9660 image";
  const std::optional<std::string> fileName = ui_.PromptSaveFile(prompt);
  if (!fileName) return;
  if (tree_->BuildImage(*fileName)) return;
  statusWindow_->Start(this);
}

}  // namespace kl
