/*
 * Keeps the tree of files and folders meant for a disc image and starts the build from it. Paths
 * pass through AddPathFrom, which examines them, fills a record and descends into folders;
 * finished records come in through AddRecord, and both end in AddNode. Each node is owned by its
 * parent's list, or by topLevel_ when it has no parent. BuildImage raises a shared flag that the
 * builder's end handler lowers, and while it is up nodes can be neither added nor removed through
 * these methods.
 */
#include "isobuilder/file_system_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "isobuilder/fsb_status.h"
#include "isobuilder/iso9660_builder.h"
#include "isobuilder/iso_texts.h"
#include "platform/ui_services.h"

namespace kl {

namespace {

// The size test keeps "/" itself from becoming an empty path.
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string LastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name a path is known by: its last component, or for "." and ".." (and paths ending in
// them) the name of the directory they stand for. Empty for the file system's root.
std::string NameOfPath(const std::string& path) {
  std::string name = LastComponent(StripTrailingSlashes(path));
  if (name.empty() || name == "." || name == "..") {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return {};
    // Worked out from the text alone: "/home/x/.." becomes "/home/", and without its slash the
    // name is "home". A symbolic link ahead of ".." is not resolved.
    name = LastComponent(StripTrailingSlashes(absolute.lexically_normal().string()));
  }
  return name == "/" ? std::string() : name;
}

// Protection follows the owner's write permission alone, and a leading dot marks the entry hidden,
// as is the custom on Unix.
uint8_t FileFlagsOf(const struct stat& info, const std::string& name) {
  uint8_t flags = 0;
  if ((info.st_mode & S_IWUSR) == 0) flags |= kIsoFlagProtection;
  if (!name.empty() && name.front() == '.') flags |= kIsoFlagHidden;
  if (S_ISDIR(info.st_mode)) flags |= kIsoFlagDirectory;
  return flags;
}

// Run this whenever the names are set. The long name's length is capped because it is stored in
// one byte, where 256 would turn into 0. RecordLength comes last, as it is computed from
// IsoNameLength.
void FillLengths(TDirectoryRecord& record) {
  record.LongNameLength = static_cast<uint8_t>(std::min<size_t>(record.LongName.size(), 255));
  record.IsoNameLength = static_cast<uint8_t>(std::min(record.IsoName.size(), kMaxIsoNameLength));
  record.RecordLength = static_cast<uint8_t>(DirectoryRecordLength(record.IsoNameLength));
}

}  // namespace

FileSystemTree::FileSystemTree(UiServices& ui, UiThread& uiThread, FsbStatus& status)
    : ui_(ui), uiThread_(uiThread), status_(status) {}

FileSystemTree::~FileSystemTree() = default;

bool FileSystemTree::Building() const {
  return *building_;
}

void FileSystemTree::Log(std::string_view line) const {
  if (logSink_) logSink_(line);
}

// With nothing selected the path goes to the top level; a file cannot take children, so selecting
// one is an error.
void FileSystemTree::AddFile(const std::string& path, FsNode* selected) {
  if (selected != nullptr && !selected->IsDirectory()) {
    ui_.Error(kSubitemToFileText);
    return;
  }
  AddPath(selected, path);
}

void FileSystemTree::AddFileList(const std::vector<std::string>& paths, FsNode* selected) {
  if (selected != nullptr && !selected->IsDirectory()) {
    ui_.Error(kSubitemsToFileText);
    return;
  }
  // The selection was checked once for the whole list, so a wrong one gives a single message. A
  // path that cannot be added does not stop those after it.
  for (const std::string& path : paths) AddPath(selected, path);
}

FsNode* FileSystemTree::AddPath(FsNode* parent, const std::string& path) {
  return AddPathFrom(parent, path, false);
}

// Adds one path and, for a folder, everything usable below it, depth first. Null means nothing was
// added; depending on the cause, the user gets an error, the log gets a line, or nothing is
// reported. `listed` is true only for entries found by ListDirectory.
FsNode* FileSystemTree::AddPathFrom(FsNode* parent, const std::string& path, bool listed) {
  if (Building() || (parent != nullptr && !parent->IsDirectory())) return nullptr;
  struct stat info {};
  // lstat looks at the link itself, where stat would follow it and hide that it is one.
  if (lstat(path.c_str(), &info) != 0) return nullptr;
  if (S_ISLNK(info.st_mode)) {
    // A link to a file stands for the file; a link to a directory could lead back to one of
    // its own ancestors, so it is not followed. A dangling link is a path not found.
    if (stat(path.c_str(), &info) != 0) return nullptr;
    if (S_ISDIR(info.st_mode)) {
      Log(SymlinkToDirectoryText(path));
      return nullptr;
    }
  }
  // Tested after links are resolved, so a link to a device or a pipe is turned away like the thing
  // itself.
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    Log(SpecialFileSkippedText(path));
    return nullptr;
  }
  const bool directory = S_ISDIR(info.st_mode);
  std::string name = NameOfPath(path);
  if (name.empty()) return nullptr;
  if (name.size() > kMaxIsoNameLength) {
    ui_.Error(NameTooLongText(path));
    return nullptr;
  }
  if (!directory && static_cast<uint64_t>(info.st_size) > kMaxIsoFileSize) {
    ui_.Error(FileTooLargeText(path));
    return nullptr;
  }

  TDirectoryRecord record;
  record.LongName = name;
  record.IsoName = std::move(name);  // no alternate short names on this platform
  record.DataLength = directory ? 0 : static_cast<uint32_t>(info.st_size);
  record.RecordingDate = LocalDateTime::FromTime(info.st_mtime);
  // Takes the name from the record, because `name` was moved from above.
  record.FileFlags = FileFlagsOf(info, record.LongName);
  record.VolumeSequenceNumber = 1;
  // For a link, the path and name stay the link's own, while the size, date and mode are those of
  // its target.
  record.SourcePath = path;
  record.Mode = static_cast<uint32_t>(info.st_mode);
  FillLengths(record);

  // The entries of one listing have distinct names already, and a directory's node is new
  // when its listing is added, so only paths handed in from outside need the check.
  if (!listed) {
    const FsNodeList& siblings = parent != nullptr ? parent->children : topLevel_;
    for (const auto& sibling : siblings) {
      // The comparison is exact, so names that differ only in case count as distinct.
      if (sibling->record.IsoName == record.IsoName) {
        ui_.Error(parent != nullptr ? DuplicateInTreeText(record.IsoName)
                                    : DuplicateInRootText(record.IsoName));
        return nullptr;
      }
    }
  }

  FsNode* node = AddNode(parent, std::move(record));
  if (directory) {
    bool failed = false;
    const std::vector<std::string> entries = ListDirectory(path, &failed);
    // A folder that cannot be listed stays in the tree as an empty one.
    if (failed) Log(DirectoryUnreadableText(path));
    // The results are ignored, so one refused entry does not cost the folder the rest.
    for (const std::string& entry : entries) AddPathFrom(node, entry, true);
  }
  return node;
}

// Takes a record as given, without looking at the disk or for a sibling of the same name. The
// length fields are worked out again here, so the caller need not set them.
FsNode* FileSystemTree::AddRecord(FsNode* parent, TDirectoryRecord record) {
  if (Building() || (parent != nullptr && !parent->IsDirectory())) return nullptr;
  if (record.IsoName.empty() || record.IsoName.size() > kMaxIsoNameLength) return nullptr;
  FillLengths(record);
  return AddNode(parent, std::move(record));
}

// Makes no checks of its own; callers have settled the building flag and the parent. The returned
// pointer survives later additions, because the list holds owning pointers and the node itself
// does not move.
FsNode* FileSystemTree::AddNode(FsNode* parent, TDirectoryRecord record) {
  auto node = std::make_unique<FsNode>();
  node->record = std::move(record);
  node->parent = parent;
  FsNodeList& siblings = parent != nullptr ? parent->children : topLevel_;
  siblings.push_back(std::move(node));
  return siblings.back().get();
}

void FileSystemTree::Remove(FsNode* node) {
  if (node == nullptr || Building()) return;
  FsNodeList& siblings = node->parent != nullptr ? node->parent->children : topLevel_;
  const auto found = std::find_if(siblings.begin(), siblings.end(),
                                  [node](const auto& sibling) { return sibling.get() == node; });
  // A node missing from the list it should be in is left alone.
  if (found == siblings.end()) return;
  // Children go first, last to first, so that no node outlives its parent even briefly.
  std::vector<FsNode*> pending{node};
  // Uses its own stack, so a deep tree does not mean deep recursion. For a node holding a and b,
  // with c inside b, the order is c, b, a, and the node itself is left for the erase below.
  while (!pending.empty()) {
    FsNode* current = pending.back();
    if (current->children.empty()) {
      pending.pop_back();
      // `current` was reached through back(), so it is still the last child and pop_back destroys
      // exactly that one.
      if (current != node) current->parent->children.pop_back();
    } else {
      pending.push_back(current->children.back().get());
    }
  }
  // `found` is still valid, since only lists beneath the node have changed.
  siblings.erase(found);
}

// Returns true when no build was started and false once one is running. How the build ends is
// reported later, through the status.
bool FileSystemTree::BuildImage(const std::string& fileName) {
  if (Building()) return true;
  if (topLevel_.empty()) {
    ui_.Error(kNoFilesToBuildText);
    return true;
  }
  if (fileName.empty()) {
    ui_.Error(kSaveFileNameEmptyText);
    return true;
  }
  // The extra one is the root directory, which has no node in the tree.
  if (CountDirectories(topLevel_) + 1 > kMaxIsoDirectories) {
    ui_.Error(kTooManyDirectoriesText);
    return true;
  }
  // The builder of an earlier build lives until here and is destroyed before its successor is
  // made.
  builder_.reset();
  status_.Show();
  builder_ = std::make_unique<TIso9660Builder>(uiThread_, status_, fileName, topLevel_, VolumeLabel,
                                               Trees);
  *building_ = true;
  // The handler may run after this tree is gone; it then has nothing left to tell.
  // The builder calls the handler, so it is there to ask how the build ended.
  builder_->SetOnTerminate(
      [building = std::weak_ptr<bool>(building_), &status = status_, builder = builder_.get()] {
        const std::shared_ptr<bool> flag = building.lock();
        if (!flag) return;
        *flag = false;
        // The flag is already down when the status hears of the end, so code reacting to
        // AllowClose finds Building() false.
        const IsoBuildResult result = builder->Result();
        status.AllowClose(result == IsoBuildResult::kSucceeded   ? JobEnd::kCompleted
                          : result == IsoBuildResult::kCancelled ? JobEnd::kCancelled
                                                                 : JobEnd::kFailed);
      });
  // Started last, so that the flag and the handler are in place however soon the build ends.
  builder_->Start();
  return false;
}

// Returns full paths, sorted by byte value so that the result does not depend on the order readdir
// happens to give. On failure the list is empty, and `failed` tells that apart from an empty
// folder.
std::vector<std::string> ListDirectory(const std::string& directory, bool* failed) {
  if (failed != nullptr) *failed = false;
  std::vector<std::string> names;
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) {
    if (failed != nullptr) *failed = true;
    return names;
  }
  while (const dirent* entry = readdir(stream)) {
    const std::string_view name = entry->d_name;
    // "." and ".." are left out, or AddPathFrom would descend into the same folder without end.
    // The name is copied because the next readdir may overwrite the entry.
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(stream);
  std::sort(names.begin(), names.end());
  // Avoids a double slash: "/" gives "/a", and "music" gives "music/a".
  const std::string prefix =
      !directory.empty() && directory.back() == '/' ? directory : directory + "/";
  for (std::string& name : names) name.insert(0, prefix);
  return names;
}

// Counts folders at every depth, without the root. A folder a holding b, next to a plain file,
// gives 2. The lists still to visit wait on a stack instead of in recursive calls.
size_t CountDirectories(const FsNodeList& topLevel) {
  size_t count = 0;
  std::vector<const FsNodeList*> pending{&topLevel};
  while (!pending.empty()) {
    const FsNodeList* list = pending.back();
    pending.pop_back();
    for (const auto& node : *list) {
      if (!node->IsDirectory()) continue;
      ++count;
      pending.push_back(&node->children);
    }
  }
  return count;
}

}  // namespace kl
