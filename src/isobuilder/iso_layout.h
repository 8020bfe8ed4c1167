// The sector plan of one image: which sector each descriptor, path table, directory and file
// takes, the order of every directory's records and the names each tree gives a node.
// Planning also stores each node's Extent, path table numbers and (for a directory) its
// DataLength in sectors, as the primary tree has them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "isobuilder/file_system_tree.h"
#include "isobuilder/iso_types.h"
#include "isobuilder/rock_ridge.h"

namespace kl {

// One directory of one tree.
struct IsoDirectoryPlan {
  FsNode* node = nullptr;  // null: the root
  size_t parent = 0;       // index of the parent directory (the root's is its own)
  // The children in the order their records are written: ascending by identifier.
  std::vector<const FsNode*> entries;
  size_t subdirectories = 0;
  uint32_t extent = 0;
  uint32_t sectors = 0;
  uint16_t number = 0;  // path table number
  uint16_t parentNumber = 0;
  // Whole sectors right after the directory's own, holding what its records' Rock Ridge
  // entries continue into (readers that stream the image, as libarchive does, take them in
  // only there).
  std::vector<uint8_t> continuation;
};

struct IsoTreePlan {
  // In the order of the directory area, the root first. Both trees list the same nodes at the
  // same indices.
  std::vector<IsoDirectoryPlan> directories;
  // Indices of directories in path table order: by level, then parent number, then identifier.
  std::vector<size_t> pathTableOrder;
  uint32_t pathTableSize = 0;
  uint32_t pathTableSectors = 0;
  uint32_t typeLSector = 0;
  uint32_t typeMSector = 0;
};

// What the trees beside the primary one need of a node.
struct IsoNodeNames {
  // The primary identifier: the node's IsoName, or a shorter one where Rock Ridge needs room.
  std::string primary;
  // The Joliet identifier's bytes (UCS-2 big-endian).
  std::string joliet;
  // The Rock Ridge entries of the node's primary record.
  SystemUse systemUse;
};

struct IsoLayout {
  IsoTrees trees = IsoTrees::kPrimaryOnly;
  // The nodes of each level, top level first, each level in the tree's index order.
  std::vector<std::vector<FsNode*>> levels;
  size_t nodeCount = 0;
  size_t directoryCount = 0;  // the root not counted
  std::unordered_map<const FsNode*, size_t> directoryIndex;
  IsoTreePlan primary;
  IsoTreePlan joliet;                                     // empty for the primary tree alone
  std::unordered_map<const FsNode*, IsoNodeNames> names;  // empty for the primary tree alone
  // The root's "." record in the primary tree: where Rock Ridge is announced.
  SystemUse rootSystemUse;
  // The primary tree's figures, as the primary volume descriptor gives them.
  uint32_t pathTableSize = 0;
  uint32_t pathTableSectors = 0;
  uint32_t rootExtent = 0;
  uint32_t rootSectors = 0;
  uint32_t firstFileSector = 0;
  uint32_t volumeSpaceSize = 0;
};

// Plans the image of the tree. On failure returns the log line saying why; nothing is planned
// then.
// The build time is the root's date.
std::string PlanIsoLayout(const FsNodeList& topLevel, IsoTrees trees,
                          const LocalDateTime& buildTime, IsoLayout& layout);

// The Rock Ridge entries of a "." or ".." record: the directory's attributes and date.
SystemUse DirectorySystemUse(const IsoDirectoryPlan& directory, const LocalDateTime& date);

// The identifier a node's record carries in the primary tree.
std::string_view PrimaryIdentifier(const IsoLayout& layout, const FsNode& node);

// Sectors that `bytes` bytes take.
constexpr uint64_t IsoSectorsFor(uint64_t bytes) {
  return (bytes + kIsoSectorSize - 1) / kIsoSectorSize;
}

}  // namespace kl
