#include "isobuilder/ui/file_system_builder_form.h"

#include <functional>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"

namespace kl {

namespace {

// Only local files can be added; a drop that holds anything else is refused whole.
std::vector<std::string> LocalPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    paths.push_back(url.toLocalFile().toStdString());
  }
  return paths;
}

}  // namespace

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
  FileSystemBuilder->setAcceptDrops(false);
  BuildButton = new QPushButton("Build ISO 9660 File System", this);
  BuildButton->setObjectName("BuildButton");
  BuildButton->setFixedSize(185, 25);
  layout->addWidget(Panel1);
  layout->addWidget(FileSystemBuilder, 1);
  layout->addWidget(BuildButton, 0, Qt::AlignCenter);
  setAcceptDrops(true);
  connect(BuildButton, &QPushButton::clicked, this, &TFileSystemBuilderForm::BuildButtonClick);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TFileSystemBuilderForm::~TFileSystemBuilderForm() = default;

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

void TFileSystemBuilderForm::DropFileTargetDrop(const std::vector<std::string>& paths) {
  FsNode* selected = nullptr;
  if (const QTreeWidgetItem* item = FileSystemBuilder->currentItem()) {
    selected = reinterpret_cast<FsNode*>(item->data(0, Qt::UserRole).value<quintptr>());
  }
  tree_->AddFileList(paths, selected);
  ShowTree();
}

void TFileSystemBuilderForm::ShowTree() {
  FileSystemBuilder->clear();
  const std::function<void(const FsNodeList&, QTreeWidgetItem*)> add =
      [&](const FsNodeList& nodes, QTreeWidgetItem* parent) {
        for (const auto& node : nodes) {
          const std::string& name =
              node->record.LongName.empty() ? node->record.IsoName : node->record.LongName;
          auto* item =
              parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FileSystemBuilder);
          item->setText(0, ToQString(name) + (node->IsDirectory() ? "/" : ""));
          item->setData(0, Qt::UserRole,
                        QVariant::fromValue(reinterpret_cast<quintptr>(node.get())));
          add(node->children, item);
        }
      };
  add(tree_->TopLevel(), nullptr);
  FileSystemBuilder->expandAll();
}

void TFileSystemBuilderForm::BuildButtonClick() {
  if (tree_->Empty()) return;
  FilePrompt prompt;
  prompt.title = "Save ISO 9660 image";
  const std::optional<std::string> fileName = ui_.PromptSaveFile(prompt);
  if (!fileName) return;
  if (tree_->BuildImage(*fileName)) return;
  statusPage_->Start(this);
}

}  // namespace kl
