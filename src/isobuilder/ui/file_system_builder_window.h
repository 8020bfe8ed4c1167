// The File System Builder window: files and folders dropped from a file manager form a tree,
// written as an ISO 9660 image by the ISO builder while the builder's status window shows.
#pragma once

#include <memory>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

#include "isobuilder/file_system_tree.h"
#include "isobuilder/fsb_status.h"
#include "isobuilder/ui/fsb_status_window.h"
#include "platform/ui_services.h"
#include "platform/ui_thread.h"

namespace kl {

class FileSystemBuilderWindow : public QWidget {
  Q_OBJECT

 public:
  // `ui` and `uiThread` must outlive the window.
  FileSystemBuilderWindow(UiServices& ui, UiThread& uiThread, QWidget* parent = nullptr);
  ~FileSystemBuilderWindow() override;

  FileSystemTree& Tree() { return *tree_; }
  FsbStatusWindow& BuildStatusWindow() { return *statusWindow_; }
  // Adds the paths as a drop of them would, under the selected folder if one is selected.
  void DropFileTargetDrop(const std::vector<std::string>& paths);
  // The node an item of the tree shows.
  static FsNode* NodeOf(const QTreeWidgetItem* item);

 public slots:
  void BuildButtonClick();
  // Files and a folder chosen in a prompt are added as a drop of them would be.
  void AddFilesClick();
  void AddFolderClick();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Delete and Enter on the tree and a right click on its empty space.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Items for the nodes of `nodes` from `first` on, under parent (null: the top level); new
  // folders show expanded.
  void AddItems(const FsNodeList& nodes, size_t first, QTreeWidgetItem* parent);
  void ShowFolderState(QTreeWidgetItem* item);
  void RemoveSelected();

  UiServices& ui_;
  std::unique_ptr<FsbStatusWindow> statusWindow_;
  std::unique_ptr<FsbStatus> status_;
  std::unique_ptr<FileSystemTree> tree_;

  QLabel* dropHint_ = nullptr;
  QTreeWidget* treeView_ = nullptr;
  QPushButton* addFilesButton_ = nullptr;
  QPushButton* addFolderButton_ = nullptr;
  QPushButton* buildButton_ = nullptr;
};

}  // namespace kl
