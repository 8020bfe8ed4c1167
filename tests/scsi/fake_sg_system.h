// The kernel as the SCSI generic transport sees it, for tests: nodes that open or refuse (busy,
// read-only, held exclusively), SG_IO answered by a function of the test, and a record of every
// call so that a test can tell which nodes are open and with which flags.
#pragma once

#include <fcntl.h>
#include <scsi/sg.h>

#include <cerrno>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "scsi/sg_system.h"

namespace kl::test {

struct FakeSgNode {
  int openError = 0;           // every open fails with this errno
  bool readOnly = false;       // O_RDWR and O_WRONLY fail with EACCES
  bool heldElsewhere = false;  // another program has it exclusively: every open is EBUSY
  bool mounted = false;        // a block node in use: O_EXCL opens are EBUSY
  int version = 30536;         // SG_GET_VERSION_NUM; 0: the ioctl fails with ENOTTY
  std::string group{};         // the group that owns the node; empty: not a device node
  bool userInGroup = false;
};

struct FakeOpen {
  std::string path;
  int flags = 0;
};

class FakeSgSystem : public SgSystem {
 public:
  std::map<std::string, FakeSgNode> nodes;
  // Answers SG_IO: returns 0 and fills the header, or an errno for the ioctl to fail with.
  std::function<int(const std::string& path, sg_io_hdr_t& header)> sgIo;

  std::vector<FakeOpen> opens;            // every successful open
  std::map<int, FakeOpen> openNow;        // descriptors not closed yet
  std::vector<std::string> commandPaths;  // the node of each SG_IO
  std::vector<int> reservedSizes;         // each SG_SET_RESERVED_SIZE

  int Open(const std::string& path, int flags, int& error) override {
    auto it = nodes.find(path);
    error = 0;
    if (it == nodes.end()) {
      error = ENOENT;
    } else if (it->second.openError != 0) {
      error = it->second.openError;
    } else if (it->second.heldElsewhere ||
               ((flags & O_EXCL) && (it->second.mounted || Excluded(path)))) {
      error = EBUSY;
    } else if (it->second.readOnly && (flags & O_ACCMODE) != O_RDONLY) {
      error = EACCES;
    } else if (ExclusivelyOpen(path)) {
      error = EBUSY;
    }
    if (error != 0) return -1;
    const int fd = next_++;
    opens.push_back({path, flags});
    openNow[fd] = {path, flags};
    return fd;
  }
  void Close(int fd) override { openNow.erase(fd); }
  std::optional<SgNodeGroup> OwningGroup(const std::string& path) override {
    auto it = nodes.find(path);
    if (it == nodes.end() || it->second.group.empty()) return std::nullopt;
    return SgNodeGroup{it->second.group, it->second.userInGroup};
  }
  int Ioctl(int fd, unsigned long request, void* argument, int& error) override {
    error = 0;
    auto open = openNow.find(fd);
    if (open == openNow.end()) {
      error = EBADF;
      return -1;
    }
    const FakeSgNode& node = nodes[open->second.path];
    switch (request) {
      case SG_GET_VERSION_NUM:
        if (node.version == 0) break;
        *static_cast<int*>(argument) = node.version;
        return 0;
      case SG_SET_RESERVED_SIZE:
        reservedSizes.push_back(*static_cast<int*>(argument));
        return 0;
      case SG_IO: {
        commandPaths.push_back(open->second.path);
        auto& header = *static_cast<sg_io_hdr_t*>(argument);
        error = sgIo ? sgIo(open->second.path, header) : 0;
        return error == 0 ? 0 : -1;
      }
      default:
        break;
    }
    error = ENOTTY;
    return -1;
  }

  // Paths open now, with how.
  std::multiset<std::string> OpenPaths() const {
    std::multiset<std::string> paths;
    for (const auto& [fd, open] : openNow) paths.insert(open.path);
    return paths;
  }

 private:
  bool ExclusivelyOpen(const std::string& path) const {
    for (const auto& [fd, open] : openNow) {
      if (open.path == path && (open.flags & O_EXCL)) return true;
    }
    return false;
  }
  bool Excluded(const std::string& path) const {
    for (const auto& [fd, open] : openNow) {
      if (open.path == path) return true;
    }
    return false;
  }

  int next_ = 100;
};

}  // namespace kl::test
