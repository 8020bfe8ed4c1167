/*
 * Finds SCSI devices by walking directories and turns them into nodes, then gives the CD drives
 * among them adapter and target numbers. The two sysfs listings share NodeOfEntry and QueueLimit,
 * while the /dev probe asks each node by ioctl; all three collect pairs of number and node and
 * sort them at the end. Directory errors end a walk quietly, so an unreadable folder gives a short
 * or empty list. MapSgNodes works on the finished list and refers to its entries by index.
 */
#include "scsi/sg_nodes.h"

#include <fcntl.h>
#include <scsi/sg.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <set>

#include "formats/text.h"

namespace kl {
namespace fs = std::filesystem;

namespace {

// Node numbers and the parts of an H:C:T:L name: never negative, as large as the kernel likes.
constexpr int kMaxNumber = std::numeric_limits<int>::max();
constexpr int kMaxAdapter = 255;  // adapter and target numbers are one byte

// The number of a node named `prefix` + N.
std::optional<int> NodeNumber(std::string_view name, std::string_view prefix) {
  // Comparing numbers and not names puts sg2 before sg10.
  if (!name.starts_with(prefix)) return std::nullopt;
  return ParseInt<int>(name.substr(prefix.size()), 0, kMaxNumber);
}

// Takes the first word of the file. The 32-bit ceiling lets the caller multiply by 1024 in 64 bits
// without overflow.
std::optional<uint64_t> ReadNumberFile(const fs::path& path) {
  std::ifstream file(path);
  std::string text;
  if (!(file >> text)) return std::nullopt;
  return ParseInt<uint64_t>(text, 0, std::numeric_limits<uint32_t>::max());
}

// The smaller of a queue's software and hardware limits, in bytes; 0 when neither is there.
uint32_t QueueLimit(const fs::path& blockDir) {
  uint64_t limit = 0;
  for (const char* name : {"max_sectors_kb", "max_hw_sectors_kb"}) {
    const std::optional<uint64_t> kb = ReadNumberFile(blockDir / "queue" / name);
    // A zero or missing value sets no limit. With 128 in one file and 240 in the other the result
    // is 128 * 1024 = 131072 bytes.
    if (kb && *kb > 0 && (limit == 0 || *kb * 1024 < limit)) limit = *kb * 1024;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(limit, std::numeric_limits<uint32_t>::max()));
}

// The block device folder of a SCSI device: device/block/NAME, or device/block:NAME as older
// kernels link it.
std::optional<fs::path> BlockSibling(const fs::path& device) {
  std::error_code ec;
  std::vector<fs::path> found;
  for (auto it = fs::directory_iterator(device / "block", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    found.push_back(it->path());
  }
  ec.clear();
  for (auto it = fs::directory_iterator(device, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (it->path().filename().string().starts_with("block:")) found.push_back(it->path());
  }
  if (found.empty()) return std::nullopt;
  // Directory order is unspecified, so sorting makes the choice the same on each run when several
  // entries are found.
  std::sort(found.begin(), found.end());
  return found.front();
}

std::string BlockName(const fs::path& blockDir) {
  const std::string name = blockDir.filename().string();
  return name.starts_with("block:") ? name.substr(6) : name;
}

// The node for sysfs entry `entry` (a link whose "device" leads to the H:C:T:L folder).
std::optional<SgNode> NodeOfEntry(const fs::path& entry, const fs::path& devDir) {
  std::error_code linkError;
  // Resolving the link gives the real folder, whose last component is the H:C:T:L name. An entry
  // without a device link, or with another kind of name behind it, is not a node for us.
  const fs::path device = fs::canonical(entry / "device", linkError);
  if (linkError) return std::nullopt;
  const std::optional<std::array<int, 4>> hctl = ParseHctl(device.filename().string());
  if (!hctl) return std::nullopt;
  SgNode node;
  node.path = (devDir / entry.filename()).string();
  node.host = (*hctl)[0];
  node.channel = (*hctl)[1];
  node.id = (*hctl)[2];
  node.lun = (*hctl)[3];
  std::ifstream typeFile(device / "type");
  int type = -1;
  // When the type cannot be read, node.type keeps its -1, and MapSgNodes later passes the node
  // over.
  if (typeFile >> type) node.type = type;
  return node;
}

std::vector<SgNode> SortedByNumber(std::vector<std::pair<int, SgNode>> found) {
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SgNode> nodes;
  for (auto& [number, node] : found) nodes.push_back(std::move(node));
  return nodes;
}

}  // namespace

std::optional<std::array<int, 4>> ParseHctl(std::string_view name) {
  std::array<int, 4> parts{};
  for (size_t i = 0; i < parts.size(); ++i) {
    const size_t colon = name.find(':');
    const bool last = i + 1 == parts.size();
    // The first three parts must be followed by a colon and the fourth must not be, so exactly
    // four parts pass: "2:0:0:1" gives {2, 0, 0, 1}, while "2:0:0" fails at its third part and
    // "2:0:0:1:5" at its fourth.
    if (last != (colon == std::string_view::npos)) return std::nullopt;
    const std::optional<int> value = ParseInt<int>(name.substr(0, colon), 0, kMaxNumber);
    if (!value) return std::nullopt;
    parts[i] = *value;
    name = last ? std::string_view() : name.substr(colon + 1);
  }
  return parts;
}

std::vector<SgNode> ListSgNodes(const SgPaths& paths) {
  std::vector<std::pair<int, SgNode>> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(paths.sysfsClass, ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::optional<int> number = NodeNumber(it->path().filename().string(), "sg");
    if (!number) continue;
    std::optional<SgNode> node = NodeOfEntry(it->path(), paths.devDir);
    if (!node) continue;
    if (const std::optional<fs::path> block = BlockSibling(it->path() / "device")) {
      node->blockPath = (paths.devDir / BlockName(*block)).string();
      node->maxTransfer = QueueLimit(*block);
    }
    found.emplace_back(*number, std::move(*node));
  }
  return SortedByNumber(std::move(found));
}

std::vector<SgNode> ListSrNodes(const SgPaths& paths) {
  std::vector<std::pair<int, SgNode>> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(paths.blockClass, ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::optional<int> number = NodeNumber(it->path().filename().string(), "sr");
    if (!number) continue;
    std::optional<SgNode> node = NodeOfEntry(it->path(), paths.devDir);
    if (!node) continue;
    // The entry is the block device itself, so its queue folder lies directly beneath it and
    // blockPath stays empty.
    node->maxTransfer = QueueLimit(it->path());
    found.emplace_back(*number, std::move(*node));
  }
  return SortedByNumber(std::move(found));
}

std::vector<SgNode> ProbeDevNodes(const fs::path& devDir, SgSystem& system, std::string& failedPath,
                                  int& failedError) {
  std::vector<std::pair<int, SgNode>> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(devDir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::optional<int> number = NodeNumber(it->path().filename().string(), "sg");
    if (!number) continue;
    SgNode node;
    node.path = it->path().string();
    int error = 0;
    const int fd = system.Open(node.path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, error);
    if (fd < 0) {
      // The outputs are not cleared here, so the caller must pass an empty failedPath to learn of
      // a failure. "First" means first in directory order, not the lowest number.
      if (failedPath.empty()) {
        failedPath = node.path;
        failedError = error;
      }
      continue;
    }
    sg_scsi_id id{};
    // A node that opens but does not answer this ioctl is dropped without being reported.
    if (system.Ioctl(fd, SG_GET_SCSI_ID, &id, error) == 0) {
      node.host = id.host_no;
      node.channel = id.channel;
      node.id = id.scsi_id;
      node.lun = id.lun;
      node.type = id.scsi_type;
      found.emplace_back(*number, node);
    }
    system.Close(fd);
  }
  return SortedByNumber(std::move(found));
}

SgAdapterMap MapSgNodes(const std::vector<SgNode>& nodes) {
  auto usable = [](const SgNode& node) {
    return node.type == kScsiTypeCdDvd && node.id >= 0 && node.id <= kMaxAdapter;
  };
  // Adapters are (host, channel, LUN) triples; the common one, channel 0 and LUN 0 of a small
  // host number, keeps the host number itself.
  using Bus = std::array<int, 3>;
  // The set removes duplicates and sorts, so the numbers given out do not depend on the order of
  // `nodes`.
  std::set<Bus> buses;
  for (const SgNode& node : nodes) {
    if (usable(node)) buses.insert({node.host, node.channel, node.lun});
  }
  std::map<Bus, int> adapterOf;
  std::set<int> used;
  // Hosts that keep their own number are settled before any free number is handed out; in a single
  // pass an extra channel could take the number of a later host.
  for (const Bus& bus : buses) {
    if (bus[1] == 0 && bus[2] == 0 && bus[0] < kMaxAdapter) {
      adapterOf[bus] = bus[0];
      used.insert(bus[0]);
    }
  }
  int next = 0;
  for (const Bus& bus : buses) {
    // Example: buses (2,0,0), (2,1,0) and (300,0,0). The first keeps 2, the second gets 0 and the
    // third gets 1, which makes adapterCount 3.
    if (adapterOf.contains(bus)) continue;
    while (used.contains(next)) ++next;
    if (next > kMaxAdapter) break;  // more adapters than an adapter number can tell apart
    adapterOf[bus] = next;
    used.insert(next);
  }

  SgAdapterMap map;
  std::set<std::pair<int, int>> taken;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const SgNode& node = nodes[i];
    if (!usable(node)) continue;
    auto adapter = adapterOf.find({node.host, node.channel, node.lun});
    if (adapter == adapterOf.end()) continue;
    // When two nodes share an adapter and target, the one earlier in the list keeps the address.
    if (!taken.insert({adapter->second, node.id}).second) continue;
    // Both casts fit: usable() bounds the id and the loop above bounds the adapter at 255. `i`
    // indexes the caller's vector, so the map holds only while that list keeps its order.
    map.addresses.push_back(
        {static_cast<uint8_t>(adapter->second), static_cast<uint8_t>(node.id), i});
    map.adapterCount = std::max(map.adapterCount, adapter->second + 1);
  }
  std::sort(map.addresses.begin(), map.addresses.end(), [](const SgAddress& a, const SgAddress& b) {
    return std::pair(a.haId, a.target) < std::pair(b.haId, b.target);
  });
  return map;
}

}  // namespace kl
