// The file system to be written as an ISO 9660 image: a tree of nodes, each carrying the
// TDirectoryRecord of its future directory record. Files and directories are added by path
// (directories with their whole contents); the tree starts the image writer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "isobuilder/iso_types.h"

namespace kl {

class FsbStatus;
class TIso9660Builder;
class UiServices;
class UiThread;

struct FsNode {
  TDirectoryRecord record;
  FsNode* parent = nullptr;
  // Only directories have children, in the order they were added.
  std::vector<std::unique_ptr<FsNode>> children;

  bool IsDirectory() const { return record.IsDirectory(); }
};

using FsNodeList = std::vector<std::unique_ptr<FsNode>>;

// Lives on the user-interface thread. While a build runs the tree is not changed (adding and
// removing do nothing), and it must not be destroyed before the build has ended: the writer
// reaches the user-interface thread while it runs.
class FileSystemTree {
 public:
  FileSystemTree(UiServices& ui, UiThread& uiThread, FsbStatus& status);
  ~FileSystemTree();
  FileSystemTree(const FileSystemTree&) = delete;
  FileSystemTree& operator=(const FileSystemTree&) = delete;

  // Where log lines of adding go (links not followed, special files skipped); none by default.
  void SetLogSink(std::function<void(std::string_view)> sink) { logSink_ = std::move(sink); }

  // Adds one path at the top level (selected = null), under `selected` when it is a directory,
  // and refuses with a box when it is a file.
  void AddFile(const std::string& path, FsNode* selected);
  void AddFileList(const std::vector<std::string>& paths, FsNode* selected);
  // Adds one path under parent (null: the top level); returns the new node or null when
  // nothing was added.
  FsNode* AddPath(FsNode* parent, const std::string& path);
  // A node added from a record made elsewhere, e.g. a tree assembled in memory; its lengths are
  // filled in from its names. Null when the name is empty or too long for the image.
  FsNode* AddRecord(FsNode* parent, TDirectoryRecord record);
  // Removes the node with its whole subtree.
  void Remove(FsNode* node);

  // Starts the image writer on a worker thread and shows the status. True when the build is
  // refused (with a box): an empty tree, an empty file name, too many directories, or a build
  // still running.
  [[nodiscard]] bool BuildImage(const std::string& fileName);
  // The writer of the last build, null before the first; it lives until the next build.
  const TIso9660Builder* Builder() const { return builder_.get(); }
  bool Building() const;

  const FsNodeList& TopLevel() const { return topLevel_; }
  bool Empty() const { return topLevel_.empty(); }
  std::string VolumeLabel;
  // Rock Ridge and Joliet beside the primary tree unless asked for the primary tree alone.
  IsoTrees Trees = IsoTrees::kWithRockRidgeAndJoliet;

 private:
  FsNode* AddPathFrom(FsNode* parent, const std::string& path, bool listed);
  FsNode* AddNode(FsNode* parent, TDirectoryRecord record);
  void Log(std::string_view line) const;

  UiServices& ui_;
  UiThread& uiThread_;
  FsbStatus& status_;
  std::function<void(std::string_view)> logSink_;
  FsNodeList topLevel_;
  std::unique_ptr<TIso9660Builder> builder_;
  // Shared with the completion handler of a build, which may outlive the tree.
  std::shared_ptr<bool> building_ = std::make_shared<bool>(false);
};

// The entries of a directory except "." and "..", each as directory + "/" + name, sorted by
// name so that the same tree always gives the same image. Empty when it cannot be read
// (failed is then set).
std::vector<std::string> ListDirectory(const std::string& directory, bool* failed = nullptr);

// Number of directory nodes in the tree, the root not counted.
size_t CountDirectories(const FsNodeList& topLevel);

}  // namespace kl
