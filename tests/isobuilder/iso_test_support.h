// What the builder's tests share: the tree with its seams wired to test doubles, a reporter
// that keeps what the writer says, and source files with recognisable contents.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "isobuilder/file_system_tree.h"
#include "isobuilder/fsb_status.h"
#include "isobuilder/iso9660_builder.h"
#include "platform/console_status_view.h"
#include "platform/ui_thread.h"
#include "support/recording_status_view.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"

namespace kl::test {

struct TreeRig {
  TreeRig() {
    tree.SetLogSink([this](std::string_view line) { treeLog.emplace_back(line); });
  }
  ScriptedUiServices ui;
  EventLoopUiThread uiThread;
  RecordingStatusView view;
  FsbStatus status{view};
  FileSystemTree tree{ui, uiThread, status};
  std::vector<std::string> treeLog;
};

class CollectingReporter : public IsoBuildReporter {
 public:
  void Log(std::string_view line) override { log.emplace_back(line); }
  void Progress(int percent) override { progress.push_back(percent); }
  // Asks to stop once `cancelAfter` files have been asked about (never when negative).
  bool CancelRequested() override { return cancelAfter >= 0 && asked++ >= cancelAfter; }

  std::vector<std::string> log;
  std::vector<int> progress;
  int cancelAfter = -1;
  int asked = 0;
};

// Bytes that differ from file to file and from position to position.
inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

inline std::string MakeFile(const std::string& path, size_t size, uint32_t seed = 1) {
  WriteFile(path, Pattern(size, seed));
  return path;
}

inline std::string MakeDirectory(const std::string& path) {
  std::filesystem::create_directories(path);
  return path;
}

// The node at an image path such as "/D/x", or null.
inline FsNode* FindNode(const FileSystemTree& tree, const std::string& isoPath) {
  const FsNodeList* list = &tree.TopLevel();
  FsNode* found = nullptr;
  size_t start = 1;
  while (start <= isoPath.size()) {
    const size_t end = std::min(isoPath.find('/', start), isoPath.size());
    const std::string name = isoPath.substr(start, end - start);
    found = nullptr;
    for (const auto& node : *list) {
      if (node->record.IsoName == name) found = node.get();
    }
    if (found == nullptr) return nullptr;
    list = &found->children;
    start = end + 1;
  }
  return found;
}

}  // namespace kl::test
