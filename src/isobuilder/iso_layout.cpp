/*
 * Computes where everything in an image goes before any of it is written. PlanIsoLayout flattens
 * the node tree into levels and a directory list, settles and sorts each tree's names, builds the
 * Rock Ridge entries, and from the record lengths derives sizes, then sector numbers, then path
 * table numbers. The order is forced: names decide record lengths, lengths decide directory sizes,
 * and sizes decide the sectors of what follows. Results gather in a local plan; node records and
 * the caller's layout are written only after both failure checks have passed.
 */
#include "isobuilder/iso_layout.h"

#include <algorithm>

#include "isobuilder/iso_names.h"
#include "isobuilder/iso_records.h"
#include "isobuilder/iso_texts.h"

namespace kl {

namespace {

// A directory record is at most 255 bytes and its length even.
constexpr size_t kLongestRecord = 254;
// PX and TF take this much of a record's System Use area.
constexpr size_t kAttributeEntriesLength = 36 + 26;
// With Rock Ridge a primary record keeps room for PX, TF and a CE entry, so that every record
// carries its attributes itself; its identifier is at most this long, and Rock Ridge's NM
// carries the whole name.
constexpr size_t kMaxPrimaryNameWithRockRidge =
    kLongestRecord - 33 - kAttributeEntriesLength - kCeEntryLength;
// The "." and ".." records have a one-byte identifier: 33 fixed bytes plus 1 make 34, already
// even.
constexpr size_t kDotRecordLength = DirectoryRecordLength(1);

// The view points into the record's own name, so it must not outlive the node.
std::string_view IsoIdentifier(const TDirectoryRecord& record) {
  return std::string_view(record.IsoName).substr(0, record.IsoNameLength);
}

// Walks the tree depth first with its own stack, so deep trees do not use up the call stack. One
// frame is open per list being walked, hence a node's level is the stack's depth less one: a child
// of a top-level directory is met with two frames open and lands in levels[1]. Within a level the
// nodes keep their depth-first order.
std::vector<std::vector<FsNode*>> NodesByLevel(const FsNodeList& topLevel) {
  std::vector<std::vector<FsNode*>> levels;
  struct Frame {
    const FsNodeList* list;
    size_t next;
  };
  std::vector<Frame> stack{{&topLevel, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.list->size()) {
      stack.pop_back();
      continue;
    }
    FsNode* node = (*frame.list)[frame.next++].get();
    const size_t level = stack.size() - 1;
    if (levels.size() <= level) levels.emplace_back();
    levels[level].push_back(node);
    // The push may move the stack's storage and leave frame dangling, so it comes last in the
    // pass. The position was already advanced above, so the walk resumes after this node once its
    // children are done.
    if (node->IsDirectory() && !node->children.empty()) stack.push_back({&node->children, 0});
  }
  return levels;
}

// Sectors of a directory whose records have these lengths; a record never crosses a sector.
template <typename Lengths>
uint64_t DirectorySectors(Lengths lengths) {
  // With 2048-byte sectors, a 60-byte record that would start at 2000 moves to 2048 and ends at
  // 2108, so the directory takes two sectors although its records alone might fit in fewer bytes.
  uint64_t end = 0;
  lengths([&end](size_t length) { end = DirectoryRecordOffset(end, length) + length; });
  return IsoSectorsFor(end);
}

// A directory's link count is 2 plus its subdirectories: its name in the parent, its own "." and
// the ".." of each subdirectory, so three subdirectories give 5. The root has no node and passes
// mode 0.
PosixAttributes AttributesOf(const IsoDirectoryPlan& directory) {
  return PosixAttributesOf(directory.node != nullptr ? directory.node->record.Mode : 0, true,
                           static_cast<uint32_t>(2 + directory.subdirectories));
}

void PadToEven(SystemUse& entries) {
  if (entries.size() % 2 != 0) entries.push_back(0);
}

// A child's Rock Ridge entries, split where the record has no room: what does not fit goes to
// the continuation area, and a CE entry (its location still open) points there.
struct SplitEntries {
  SystemUse inRecord;
  SystemUse continued;
  size_t ce = SIZE_MAX;  // where the CE entry starts in inRecord
};

// The room is what the record has left after its identifier and must hold at least a CE entry. The
// entries keep the order PX, TF, NM, and the split happens between entries, never inside one of
// these three vectors.
SplitEntries ChildSystemUse(const FsNode& child, size_t subdirectories, size_t room) {
  const TDirectoryRecord& record = child.record;
  std::vector<SystemUse> entries(3);
  AppendPx(entries[0],
           PosixAttributesOf(record.Mode, child.IsDirectory(),
                             static_cast<uint32_t>(child.IsDirectory() ? 2 + subdirectories : 1)));
  AppendTf(entries[1], record.RecordingDate);
  AppendNm(entries[2], IsoIdentifier(record));
  SplitEntries split;
  size_t total = 0;
  for (const auto& entry : entries) total += entry.size();
  // The total is rounded up because the padding byte needs room too. For a 10-byte name, PX and TF
  // take 62 bytes and NM 5 + 10, so 77 bytes become 78, well within the 210 left by a 44-byte
  // record.
  if (total + total % 2 <= room) {
    for (const auto& entry : entries) {
      split.inRecord.insert(split.inRecord.end(), entry.begin(), entry.end());
    }
    PadToEven(split.inRecord);
    return split;
  }
  size_t i = 0;
  // Each entry is taken only if a CE entry still fits behind it. With the longest primary
  // identifier, 131 bytes, the record takes 164 and leaves 90: PX, TF and CE fill 36 + 26 + 28
  // exactly, and NM moves out.
  while (i < entries.size() && split.inRecord.size() + entries[i].size() + kCeEntryLength <= room) {
    split.inRecord.insert(split.inRecord.end(), entries[i].begin(), entries[i].end());
    ++i;
  }
  for (; i < entries.size(); ++i) {
    split.continued.insert(split.continued.end(), entries[i].begin(), entries[i].end());
  }
  // The CE position is noted before appending, since SetCeLocation later patches the entry at this
  // offset. Only the length is known now; sector and offset are placeholders.
  split.ce = split.inRecord.size();
  AppendCe(split.inRecord, 0, 0, static_cast<uint32_t>(split.continued.size()));
  PadToEven(split.inRecord);
  return split;
}

size_t CountSubdirectories(const FsNode& node) {
  return static_cast<size_t>(std::count_if(node.children.begin(), node.children.end(),
                                           [](const auto& child) { return child->IsDirectory(); }));
}

// Path table order and numbers: the root is 1; each directory's subdirectories, in the order
// of its records, follow on once all directories of the level above are numbered.
void NumberDirectories(IsoTreePlan& tree, const std::unordered_map<const FsNode*, size_t>& index) {
  tree.pathTableOrder.assign(1, 0);
  tree.directories[0].number = 1;
  tree.directories[0].parentNumber = 1;
  // The order list serves as the queue of a breadth-first walk and grows while it is read, so its
  // size must be asked anew on each pass. The directories themselves are not added to, which keeps
  // the reference below valid.
  for (size_t at = 0; at < tree.pathTableOrder.size(); ++at) {
    const IsoDirectoryPlan& directory = tree.directories[tree.pathTableOrder[at]];
    for (const FsNode* child : directory.entries) {
      if (!child->IsDirectory()) continue;
      const size_t childIndex = index.at(child);
      tree.pathTableOrder.push_back(childIndex);
      // The size after the push is the child's number, as numbers start at 1. The directory count
      // was checked against kMaxIsoDirectories before this runs.
      tree.directories[childIndex].number = static_cast<uint16_t>(tree.pathTableOrder.size());
      tree.directories[childIndex].parentNumber = directory.number;
    }
  }
}

}  // namespace

// The planner reserves kAttributeEntriesLength for these entries without calling this function, so
// a change to what is appended here must change that constant as well.
SystemUse DirectorySystemUse(const IsoDirectoryPlan& directory, const LocalDateTime& date) {
  SystemUse entries;
  AppendPx(entries, AttributesOf(directory));
  AppendTf(entries, date);
  PadToEven(entries);
  return entries;
}

// The view points into the node's record or into the layout's names, depending on the trees, and
// must not outlive either. With more than the primary tree, the node must already have its entry
// in names, or at() throws.
std::string_view PrimaryIdentifier(const IsoLayout& layout, const FsNode& node) {
  if (layout.trees == IsoTrees::kPrimaryOnly) return IsoIdentifier(node.record);
  return layout.names.at(&node).primary;
}

std::string PlanIsoLayout(const FsNodeList& topLevel, IsoTrees trees,
                          const LocalDateTime& buildTime, IsoLayout& layout) {
  IsoLayout plan;
  plan.trees = trees;
  const bool extended = trees == IsoTrees::kWithRockRidgeAndJoliet;
  plan.levels = NodesByLevel(topLevel);

  // The directories in the order of the directory area: the root, then level by level, each
  // level from its last node to its first.
  IsoTreePlan& primary = plan.primary;
  primary.directories.emplace_back();
  primary.directories[0].subdirectories = 0;
  for (const auto& node : topLevel) {
    primary.directories[0].entries.push_back(node.get());
    if (node->IsDirectory()) ++primary.directories[0].subdirectories;
  }
  for (const auto& level : plan.levels) {
    // Reading each level backwards fixes the order of the directory area. A parent still precedes
    // its children, since its whole level comes before theirs.
    plan.nodeCount += level.size();
    for (auto it = level.rbegin(); it != level.rend(); ++it) {
      FsNode* node = *it;
      if (!node->IsDirectory()) continue;
      plan.directoryIndex.emplace(node, primary.directories.size());
      IsoDirectoryPlan directory;
      directory.node = node;
      directory.subdirectories = CountSubdirectories(*node);
      for (const auto& child : node->children) directory.entries.push_back(child.get());
      primary.directories.push_back(std::move(directory));
    }
  }
  plan.directoryCount = primary.directories.size() - 1;
  if (plan.directoryCount + 1 > kMaxIsoDirectories) return std::string(kTooManyDirectoriesText);
  for (IsoDirectoryPlan& directory : primary.directories) {
    // Top-level directories have no parent node and keep index 0, the root. This is a pass of its
    // own so that it can look up an index that is complete.
    if (directory.node != nullptr && directory.node->parent != nullptr) {
      directory.parent = plan.directoryIndex.at(directory.node->parent);
    }
  }

  // Names in each tree, distinct among siblings.
  if (extended) {
    // The copy is taken once parents are filled in and before any sorting, so both trees agree on
    // indices and parents while each goes on to sort its entries by its own names.
    plan.joliet.directories = primary.directories;
    for (const IsoDirectoryPlan& directory : primary.directories) {
      std::vector<std::string> primaryNames;
      std::vector<std::u16string> jolietNames;
      for (const FsNode* child : directory.entries) {
        primaryNames.emplace_back(IsoIdentifier(child->record));
        jolietNames.push_back(JolietName(IsoIdentifier(child->record)));
      }
      // The names are made distinct in tree order, not record order, so which of two equal
      // siblings keeps its name depends on the order of the node lists.
      MakeDistinct(primaryNames, kMaxPrimaryNameWithRockRidge);
      MakeDistinct(jolietNames, kMaxJolietNameLength);
      for (size_t i = 0; i < directory.entries.size(); ++i) {
        IsoNodeNames& names = plan.names[directory.entries[i]];
        names.primary = std::move(primaryNames[i]);
        names.joliet = JolietBytes(jolietNames[i]);
      }
    }
  }
  // Records in ascending order of their identifiers.
  for (IsoDirectoryPlan& directory : primary.directories) {
    std::stable_sort(directory.entries.begin(), directory.entries.end(),
                     [&plan](const FsNode* a, const FsNode* b) {
                       return IsoIdentifierLess(PrimaryIdentifier(plan, *a),
                                                PrimaryIdentifier(plan, *b));
                     });
  }
  // Only the big-endian bytes are kept in names, so the comparison puts the UCS-2 units together
  // again. The list is empty when the primary tree stands alone.
  for (IsoDirectoryPlan& directory : plan.joliet.directories) {
    std::stable_sort(directory.entries.begin(), directory.entries.end(),
                     [&plan](const FsNode* a, const FsNode* b) {
                       const std::string& x = plan.names.at(a).joliet;
                       const std::string& y = plan.names.at(b).joliet;
                       const auto units = [](const std::string& bytes) {
                         std::u16string text(bytes.size() / 2, u'\0');
                         for (size_t i = 0; i < text.size(); ++i) {
                           text[i] =
                               static_cast<char16_t>((static_cast<uint8_t>(bytes[2 * i]) << 8) |
                                                     static_cast<uint8_t>(bytes[2 * i + 1]));
                         }
                         return text;
                       };
                       return JolietIdentifierLess(units(x), units(y));
                     });
  }

  // Rock Ridge entries of every child record; those that continue elsewhere wait for the
  // continuation area's place.
  struct Continued {
    // The entries pointer leads into plan.names or to plan.rootSystemUse. It stays good because no
    // name is added from here on and the plan is moved out only after the last use.
    size_t directory;
    SystemUse* entries;
    size_t ce;
    SystemUse bytes;
  };
  std::vector<Continued> continued;
  if (extended) {
    // SP has to be the first entry of the root's "." record, as readers look there to learn that
    // System Use entries are present. The ER entry goes to the continuation area, so the root
    // record needs only a CE entry for it.
    AppendSp(plan.rootSystemUse);
    AppendPx(plan.rootSystemUse, AttributesOf(primary.directories[0]));
    AppendTf(plan.rootSystemUse, buildTime);
    SystemUse announcement;
    AppendEr(announcement);
    const size_t ce = plan.rootSystemUse.size();
    AppendCe(plan.rootSystemUse, 0, 0, static_cast<uint32_t>(announcement.size()));
    PadToEven(plan.rootSystemUse);
    continued.push_back({0, &plan.rootSystemUse, ce, std::move(announcement)});
    for (size_t i = 0; i < primary.directories.size(); ++i) {
      for (const FsNode* child : primary.directories[i].entries) {
        IsoNodeNames& names = plan.names.at(child);
        // The record length is even and so is the room, which leaves space for the padding byte
        // whenever the entries end on an odd length.
        const size_t room = kLongestRecord - DirectoryRecordLength(names.primary.size());
        const size_t subdirectories = child->IsDirectory() ? CountSubdirectories(*child) : 0;
        SplitEntries split = ChildSystemUse(*child, subdirectories, room);
        names.systemUse = std::move(split.inRecord);
        if (split.ce != SIZE_MAX) {
          continued.push_back({i, &names.systemUse, split.ce, std::move(split.continued)});
        }
      }
    }
  }

  // Sizes of the directories and the path tables.
  const size_t dotLength = extended ? kDotRecordLength + kAttributeEntriesLength : kDotRecordLength;
  uint64_t pathTableSize = PathTableRecordLength(1);
  uint64_t jolietPathTableSize = PathTableRecordLength(1);
  uint64_t directorySectors = 0;
  for (size_t i = 0; i < primary.directories.size(); ++i) {
    IsoDirectoryPlan& directory = primary.directories[i];
    // Only the root's "." carries the SP and CE entries, so it alone is longer; the root's ".."
    // has the plain attributes like any other directory.
    const size_t selfLength =
        i == 0 && extended ? kDotRecordLength + plan.rootSystemUse.size() : dotLength;
    directory.sectors = static_cast<uint32_t>(DirectorySectors([&](auto add) {
      add(selfLength);
      add(dotLength);
      for (const FsNode* child : directory.entries) {
        // These lengths must match what EncodeDirectoryRecord writes for the same identifier and
        // entries, or records would land outside the sectors reserved here.
        add(DirectoryRecordLength(PrimaryIdentifier(plan, *child).size()) +
            (extended ? plan.names.at(child).systemUse.size() : 0));
      }
    }));
    directorySectors += directory.sectors;
    if (i > 0)
      pathTableSize += PathTableRecordLength(PrimaryIdentifier(plan, *directory.node).size());
    if (!extended) continue;
    IsoDirectoryPlan& joliet = plan.joliet.directories[i];
    joliet.sectors = static_cast<uint32_t>(DirectorySectors([&](auto add) {
      add(kDotRecordLength);
      add(kDotRecordLength);
      for (const FsNode* child : joliet.entries) {
        add(DirectoryRecordLength(plan.names.at(child).joliet.size()));
      }
    }));
    directorySectors += joliet.sectors;
    if (i > 0)
      jolietPathTableSize += PathTableRecordLength(plan.names.at(joliet.node).joliet.size());
  }

  // The sectors: descriptors (with Joliet's before the terminator), path tables, directories,
  // continuation area, file data.
  const uint64_t firstPathTableSector = extended ? 19 : 18;
  const uint64_t pathTableSectors = IsoSectorsFor(pathTableSize);
  const uint64_t jolietPathTableSectors = extended ? IsoSectorsFor(jolietPathTableSize) : 0;
  // Each path table is stored twice, little-endian and big-endian. With both trees and one-sector
  // tables, the root lies at 19 + 2 + 2 = 23.
  const uint64_t rootExtent =
      firstPathTableSector + 2 * pathTableSectors + 2 * jolietPathTableSectors;
  // Each directory's continuation areas, none across a sector's end, follow it.
  std::vector<uint64_t> continuationOffsets(continued.size());
  {
    // Bytes used so far in each directory's continuation, counted from the start of that area. The
    // areas are packed by the same rule as records.
    std::vector<uint64_t> used(primary.directories.size(), 0);
    for (size_t k = 0; k < continued.size(); ++k) {
      uint64_t& end = used[continued[k].directory];
      continuationOffsets[k] = DirectoryRecordOffset(end, continued[k].bytes.size());
      end = continuationOffsets[k] + continued[k].bytes.size();
    }
    for (size_t i = 0; i < primary.directories.size(); ++i) {
      primary.directories[i].continuation.assign(IsoSectorsFor(used[i]) * kIsoSectorSize, 0);
      directorySectors += IsoSectorsFor(used[i]);
    }
  }
  uint64_t fileSectors = 0;
  for (const auto& level : plan.levels) {
    for (const FsNode* node : level) {
      // An empty file takes no sectors, so it shares its Extent with whatever follows it.
      if (!node->IsDirectory()) fileSectors += IsoSectorsFor(node->record.DataLength);
    }
  }
  const uint64_t firstFileSector = rootExtent + directorySectors;
  // The sum is made in 64 bits and checked before sector numbers are narrowed to 32. Node records
  // are still untouched here, so a failed plan leaves the tree as it was.
  if (firstFileSector + fileSectors > 0xFFFFFFFFull) return std::string(kImageTooLargeText);

  primary.pathTableSize = static_cast<uint32_t>(pathTableSize);
  primary.pathTableSectors = static_cast<uint32_t>(pathTableSectors);
  primary.typeLSector = static_cast<uint32_t>(firstPathTableSector);
  primary.typeMSector = static_cast<uint32_t>(firstPathTableSector + pathTableSectors);
  if (extended) {
    plan.joliet.pathTableSize = static_cast<uint32_t>(jolietPathTableSize);
    plan.joliet.pathTableSectors = static_cast<uint32_t>(jolietPathTableSectors);
    plan.joliet.typeLSector = static_cast<uint32_t>(firstPathTableSector + 2 * pathTableSectors);
    plan.joliet.typeMSector = plan.joliet.typeLSector + plan.joliet.pathTableSectors;
  }

  // Directories back to back: the primary tree's, then Joliet's.
  uint32_t next = static_cast<uint32_t>(rootExtent);
  for (IsoDirectoryPlan& directory : primary.directories) {
    // The extent names the directory's own sectors; the continuation sectors come right behind and
    // are skipped for the next directory but not counted in its size.
    directory.extent = next;
    next +=
        directory.sectors + static_cast<uint32_t>(directory.continuation.size() / kIsoSectorSize);
  }
  for (IsoDirectoryPlan& directory : plan.joliet.directories) {
    directory.extent = next;
    next += directory.sectors;
  }
  // Starts at 1 because the root has no node. A directory's DataLength is in sectors, unlike a
  // file's, which stays in bytes.
  for (size_t i = 1; i < primary.directories.size(); ++i) {
    TDirectoryRecord& record = primary.directories[i].node->record;
    record.Extent = primary.directories[i].extent;
    record.DataLength = primary.directories[i].sectors;
  }
  // File data level by level, each level from its last node to its first.
  uint32_t nextFile = static_cast<uint32_t>(firstFileSector);
  // The same backward walk as for directories, and the same rounding as in the sum above, so
  // nextFile ends exactly at the checked total.
  for (const auto& level : plan.levels) {
    for (auto it = level.rbegin(); it != level.rend(); ++it) {
      if ((*it)->IsDirectory()) continue;
      TDirectoryRecord& record = (*it)->record;
      record.Extent = nextFile;
      nextFile += static_cast<uint32_t>(IsoSectorsFor(record.DataLength));
    }
  }

  // Node records carry the primary tree's numbers. Joliet sorts by other names, so its numbers may
  // differ and stay in its own plan.
  NumberDirectories(primary, plan.directoryIndex);
  for (size_t i = 1; i < primary.directories.size(); ++i) {
    TDirectoryRecord& record = primary.directories[i].node->record;
    record.DirectoryNumber = primary.directories[i].number;
    record.ParentNumber = primary.directories[i].parentNumber;
  }
  if (extended) NumberDirectories(plan.joliet, plan.directoryIndex);

  for (size_t k = 0; k < continued.size(); ++k) {
    const Continued& area = continued[k];
    IsoDirectoryPlan& directory = primary.directories[area.directory];
    const uint64_t offset = continuationOffsets[k];
    // The CE entries can be completed only now that extents are known. With extent 30, 2 sectors
    // and offset 2100, the entry points to sector 30 + 2 + 1 = 33, offset 52.
    SetCeLocation(
        *area.entries, area.ce,
        static_cast<uint32_t>(directory.extent + directory.sectors + offset / kIsoSectorSize),
        static_cast<uint32_t>(offset % kIsoSectorSize));
    std::copy(area.bytes.begin(), area.bytes.end(),
              directory.continuation.begin() + static_cast<ptrdiff_t>(offset));
  }

  plan.pathTableSize = primary.pathTableSize;
  plan.pathTableSectors = primary.pathTableSectors;
  plan.rootExtent = primary.directories[0].extent;
  plan.rootSectors = primary.directories[0].sectors;
  plan.firstFileSector = static_cast<uint32_t>(firstFileSector);
  // One past the last sector in use, which is the number of sectors in the image.
  plan.volumeSpaceSize = nextFile;
  layout = std::move(plan);
  return {};
}

}  // namespace kl
