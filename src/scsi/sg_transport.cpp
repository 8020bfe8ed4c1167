#include "scsi/sg_transport.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <set>

#include "formats/text.h"

namespace kl {
namespace fs = std::filesystem;

namespace {

constexpr int kDriverSense = 0x08;  // "sense data attached": not an error by itself
constexpr int kSgVersionV3 = 30000;

// Node numbers and the parts of an H:C:T:L name: never negative, as large as the kernel likes.
constexpr int kMaxNumber = std::numeric_limits<int>::max();

// The number of a node named "sgN".
std::optional<int> SgNodeNumber(std::string_view name) {
  if (!name.starts_with("sg")) return std::nullopt;
  return ParseInt<int>(name.substr(2), 0, kMaxNumber);
}

struct OpenError {
  std::string path;
  int error = 0;
};

std::string GroupName(gid_t gid) {
  std::vector<char> scratch(16384);
  group entry{};
  group* result = nullptr;
  if (getgrgid_r(gid, &entry, scratch.data(), scratch.size(), &result) != 0 || !result) {
    return std::to_string(gid);
  }
  return result->gr_name;
}

bool UserInGroup(gid_t gid) {
  if (getegid() == gid) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

std::string ReasonFor(const OpenError& failure) {
  std::string group;
  bool member = false;
  struct stat info {};
  if ((failure.error == EACCES || failure.error == EPERM) &&
      stat(failure.path.c_str(), &info) == 0) {
    group = GroupName(info.st_gid);
    member = UserInGroup(info.st_gid);
  }
  return SgOpenFailureReason(failure.path, failure.error, group, member);
}

// Opens a node for SG_IO: read-write so that the write commands pass the kernel's filter,
// read-only when the user may only read.
int OpenSgNode(const std::string& path, int& error) {
  int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (fd < 0) {
    error = errno;
    return -1;
  }
  int version = 0;
  if (ioctl(fd, SG_GET_VERSION_NUM, &version) < 0 || version < kSgVersionV3) {
    error = ENOTTY;
    close(fd);
    return -1;
  }
  return fd;
}

// Without sysfs: asks every /dev/sgN node itself who is behind it.
std::vector<SgNode> ProbeDevNodes(const fs::path& devDir, std::optional<OpenError>& firstError) {
  std::vector<std::pair<int, SgNode>> found;
  std::error_code ec;
  for (auto it = fs::directory_iterator(devDir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::optional<int> number = SgNodeNumber(name);
    if (!number) continue;
    SgNode node;
    node.path = it->path().string();
    int error = 0;
    const int fd = OpenSgNode(node.path, error);
    if (fd < 0) {
      if (!firstError) firstError = OpenError{node.path, error};
      continue;
    }
    sg_scsi_id id{};
    if (ioctl(fd, SG_GET_SCSI_ID, &id) == 0) {
      node.host = id.host_no;
      node.channel = id.channel;
      node.id = id.scsi_id;
      node.lun = id.lun;
      node.type = id.scsi_type;
      found.emplace_back(*number, node);
    }
    close(fd);
  }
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
    const std::string name = it->path().filename().string();
    const std::optional<int> number = SgNodeNumber(name);
    if (!number) continue;
    std::error_code linkError;
    const fs::path device = fs::canonical(it->path() / "device", linkError);
    if (linkError) continue;
    const std::optional<std::array<int, 4>> hctl = ParseHctl(device.filename().string());
    if (!hctl) continue;
    SgNode node;
    node.path = (paths.devDir / name).string();
    node.host = (*hctl)[0];
    node.channel = (*hctl)[1];
    node.id = (*hctl)[2];
    node.lun = (*hctl)[3];
    std::ifstream typeFile(device / "type");
    int type = -1;
    if (typeFile >> type) node.type = type;
    found.emplace_back(*number, node);
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<SgNode> nodes;
  for (auto& [number, node] : found) nodes.push_back(std::move(node));
  return nodes;
}

SgAdapterMap MapSgNodes(const std::vector<SgNode>& nodes) {
  // Adapters are (host, channel) pairs; the common one, channel 0 of a small host number, keeps
  // the host number itself.
  std::set<std::pair<int, int>> buses;
  for (const SgNode& node : nodes) {
    if (node.type == kScsiTypeCdDvd && node.lun == 0 && node.id >= 0 && node.id <= kMaxScanTarget) {
      buses.insert({node.host, node.channel});
    }
  }
  std::map<std::pair<int, int>, int> adapterOf;
  std::set<int> used;
  for (const auto& bus : buses) {
    if (bus.second == 0 && bus.first < 255) {
      adapterOf[bus] = bus.first;
      used.insert(bus.first);
    }
  }
  int next = 0;
  for (const auto& bus : buses) {
    if (adapterOf.contains(bus)) continue;
    while (used.contains(next)) ++next;
    if (next > 255) break;  // more adapters than an adapter number can tell apart
    adapterOf[bus] = next;
    used.insert(next);
  }

  SgAdapterMap map;
  std::set<std::pair<int, int>> taken;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const SgNode& node = nodes[i];
    auto adapter = adapterOf.find({node.host, node.channel});
    if (adapter == adapterOf.end() || node.type != kScsiTypeCdDvd || node.lun != 0 || node.id < 0 ||
        node.id > kMaxScanTarget) {
      continue;
    }
    if (!taken.insert({adapter->second, node.id}).second) continue;
    map.addresses.push_back(
        {static_cast<uint8_t>(adapter->second), static_cast<uint8_t>(node.id), i});
    map.adapterCount = std::max(map.adapterCount, adapter->second + 1);
  }
  std::sort(map.addresses.begin(), map.addresses.end(), [](const SgAddress& a, const SgAddress& b) {
    return std::pair(a.haId, a.target) < std::pair(b.haId, b.target);
  });
  return map;
}

uint32_t SgDefaultTimeoutMs(uint8_t opcode) {
  switch (opcode) {
    case 0x2A:  // WRITE(10)
    case 0xAA:  // WRITE(12): the first one may wait for power calibration or the lead-in
      return 200'000;
    case 0x1B:  // START STOP UNIT: loading and spinning up
      return 300'000;
    case 0x35:  // SYNCHRONIZE CACHE and CLOSE TRACK/SESSION without IMMED: a lead-out at 1x
    case 0x5B:
      return 3'600'000;
    default:
      return 30'000;
  }
}

bool SgOpcodeMovesNoData(uint8_t opcode) {
  switch (opcode) {
    case 0x00:  // TEST UNIT READY
    case 0x1B:  // START STOP UNIT
    case 0x1E:  // PREVENT ALLOW MEDIUM REMOVAL
    case 0x35:  // SYNCHRONIZE CACHE
    case 0x5B:  // CLOSE TRACK/SESSION
    case 0xBB:  // SET CD SPEED
      return true;
    default:
      return false;
  }
}

sg_io_hdr_t BuildSgIoHeader(ScsiRequest& request, std::span<uint8_t, kSgSenseBufferSize> sense) {
  sg_io_hdr_t header;
  std::memset(&header, 0, sizeof header);
  header.interface_id = 'S';
  const uint8_t opcode = request.cdb[0];
  const bool noData = SgOpcodeMovesNoData(opcode) || request.direction == DataDirection::kNone ||
                      request.buffer == nullptr || request.bufferLength == 0;
  if (noData) {
    header.dxfer_direction = SG_DXFER_NONE;
  } else {
    header.dxfer_direction =
        request.direction == DataDirection::kFromDevice ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
    header.dxferp = request.buffer;
    header.dxfer_len = request.bufferLength;
  }
  header.cmdp = request.cdb.data();
  header.cmd_len = std::min<uint8_t>(request.cdbLength, static_cast<uint8_t>(request.cdb.size()));
  header.sbp = sense.data();
  header.mx_sb_len = static_cast<unsigned char>(sense.size());
  header.timeout = request.timeoutMs != 0 ? request.timeoutMs : SgDefaultTimeoutMs(opcode);
  return header;
}

std::array<uint8_t, kSenseLength> FixedFormatSense(std::span<const uint8_t> sense) {
  std::array<uint8_t, kSenseLength> fixed{};
  if (sense.empty()) return fixed;
  const uint8_t code = sense[0] & 0x7F;
  if (code == 0x72 || code == 0x73) {
    fixed[0] = static_cast<uint8_t>(0x70 | (code & 1));
    fixed[7] = 0x0A;
    if (sense.size() > 1) fixed[2] = sense[1] & 0x0F;
    if (sense.size() > 2) fixed[12] = sense[2];
    if (sense.size() > 3) fixed[13] = sense[3];
    return fixed;
  }
  std::copy_n(sense.begin(), std::min(sense.size(), fixed.size()), fixed.begin());
  return fixed;
}

void ApplySgIoResult(const sg_io_hdr_t& header, bool delivered, std::span<const uint8_t> sense,
                     ScsiRequest& request) {
  request.transferred = 0;
  request.scsiStatus = 0;
  request.sense.fill(0);
  if (!delivered) {
    request.status = kSrbStatusError;
    return;
  }
  request.scsiStatus = header.status;
  if (header.dxfer_direction != SG_DXFER_NONE) {
    const int64_t resid = std::clamp<int64_t>(header.resid, 0, header.dxfer_len);
    request.transferred = static_cast<uint32_t>(header.dxfer_len - resid);
  }
  const bool good = header.masked_status == 0 && header.host_status == 0 &&
                    (header.driver_status & ~kDriverSense) == 0;
  if (good) {
    request.status = kSrbStatusComplete;
    return;
  }
  request.status = kSrbStatusError;
  request.sense = FixedFormatSense(sense.first(std::min<size_t>(sense.size(), header.sb_len_wr)));
}

std::string SgOpenFailureReason(const std::string& path, int error, const std::string& groupName,
                                bool userInGroup) {
  if (error == EACCES || error == EPERM) {
    std::string reason = "permission denied on " + path;
    if (groupName.empty()) return reason;
    if (!userInGroup)
      return reason + ": the user is not in the group \"" + groupName + "\" that owns it";
    return reason + " (group \"" + groupName + "\")";
  }
  return path + ": " + std::strerror(error);
}

SgTransport::SgTransport(const SgPaths& paths) {
  std::optional<OpenError> firstError;
  std::error_code ec;
  const std::vector<SgNode> nodes = fs::is_directory(paths.sysfsClass, ec)
                                        ? ListSgNodes(paths)
                                        : ProbeDevNodes(paths.devDir, firstError);
  const SgAdapterMap map = MapSgNodes(nodes);
  for (const SgAddress& address : map.addresses) {
    const std::string& path = nodes[address.node].path;
    int error = 0;
    const int fd = OpenSgNode(path, error);
    if (fd < 0) {
      if (!firstError) firstError = OpenError{path, error};
      continue;
    }
    nodes_.push_back({fd, address.haId, address.target});
  }
  if (!nodes_.empty()) {
    adapterCount_ = map.adapterCount;
  } else if (firstError) {
    unavailableReason_ = ReasonFor(*firstError);
  }
}

SgTransport::~SgTransport() {
  for (const OpenNode& node : nodes_) close(node.fd);
}

void SgTransport::Execute(ScsiRequest& request) {
  request.transferred = 0;
  request.scsiStatus = 0;
  request.sense.fill(0);
  auto node = std::find_if(nodes_.begin(), nodes_.end(), [&](const OpenNode& n) {
    return n.haId == request.haId && n.target == request.target;
  });
  if (node == nodes_.end() || request.lun != 0) {
    request.status = kSrbStatusNoDevice;
    return;
  }
  if (request.cdbLength == 0 || request.cdbLength > request.cdb.size()) {
    request.status = kSrbStatusError;
    return;
  }
  std::array<uint8_t, kSgSenseBufferSize> sense{};
  sg_io_hdr_t header = BuildSgIoHeader(request, sense);
  const bool delivered = ioctl(node->fd, SG_IO, &header) == 0;
  ApplySgIoResult(header, delivered, sense, request);
}

}  // namespace kl
