// Finding the CD devices of a Linux machine: the SCSI generic nodes (/dev/sgN) as sysfs lists
// them, each with its block sibling (/dev/srM) and the most its queue moves in one command;
// without the sg driver, the /dev/srN nodes themselves (they take SG_IO too). And the adapter
// and target numbers the program gives them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scsi/sg_system.h"

namespace kl {

inline constexpr int kScsiTypeCdDvd = 5;

// One node and the device behind it.
struct SgNode {
  std::string path;  // where commands go: /dev/sg1, or /dev/sr0 without the sg driver
  int host = 0;
  int channel = 0;
  int id = 0;
  int lun = 0;
  int type = -1;  // SCSI peripheral type; -1 when unknown
  // The block node of the same device (/dev/sr0) when `path` is a generic node and sysfs
  // names one; empty otherwise.
  std::string blockPath;
  // The most bytes the device's queue moves in one command; 0 when sysfs does not say.
  uint32_t maxTransfer = 0;
  friend bool operator==(const SgNode&, const SgNode&) = default;
};

// Where the kernel shows its nodes; tests point these at a tree of their own.
struct SgPaths {
  std::filesystem::path sysfsClass = "/sys/class/scsi_generic";
  std::filesystem::path devDir = "/dev";
  std::filesystem::path blockClass = "/sys/class/block";
};

// "H:C:T:L" as sysfs names a SCSI device.
std::optional<std::array<int, 4>> ParseHctl(std::string_view name);

// The nodes listed under sysfsClass (sgN/device links to the H:C:T:L folder, whose "type" file
// holds the peripheral type and whose "block" folder the block sibling), sorted by node number.
// Empty when there is no such folder.
std::vector<SgNode> ListSgNodes(const SgPaths& paths);

// The CD block nodes (srN) listed under blockClass, sorted by number: what carries the
// commands when the sg driver is not loaded.
std::vector<SgNode> ListSrNodes(const SgPaths& paths);

// Without sysfs: asks every devDir/sgN node itself who is behind it (SG_GET_SCSI_ID). The first
// node that would not open is reported in `failedPath` and `failedError`.
std::vector<SgNode> ProbeDevNodes(const std::filesystem::path& devDir, SgSystem& system,
                                  std::string& failedPath, int& failedError);

struct SgAddress {
  uint8_t haId = 0;
  uint8_t target = 0;
  size_t node = 0;  // index into the node list
  friend bool operator==(const SgAddress&, const SgAddress&) = default;
};
struct SgAdapterMap {
  int adapterCount = 0;  // highest adapter number + 1; numbers in between may be empty
  std::vector<SgAddress> addresses;
};
// Which CD device answers at which adapter and target: every type-5 device that sysfs lists,
// whatever its target and LUN (SAS and multi-LUN USB bridges go beyond target 7 and LUN 0).
// Channel 0, LUN 0 of a host numbered below 255 is that host's adapter, with the SCSI id as
// target, so the familiar "HA:ID" stays. Every further channel or LUN of a host, and a host
// numbered 255 or more, takes the lowest adapter number no host uses, so that every drive keeps
// an address of its own. Targets above 255 do not fit the address and are left out.
SgAdapterMap MapSgNodes(const std::vector<SgNode>& nodes);

}  // namespace kl
