// Real drives through the Linux SCSI generic driver (SG_IO on /dev/sg*). Adapter = the SCSI host
// number, target = the SCSI id, LUN 0 only. The request building and the reading of results are
// pure functions so that they can be checked without a drive.
#pragma once

#include <scsi/sg.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scsi/scsi_transport.h"

namespace kl {

inline constexpr int kScsiTypeCdDvd = 5;
inline constexpr int kSgSenseBufferSize = 32;
inline constexpr int kMaxScanTarget = 7;

// One SCSI generic node and the device behind it.
struct SgNode {
  std::string path;  // e.g. /dev/sg1
  int host = 0;
  int channel = 0;
  int id = 0;
  int lun = 0;
  int type = -1;  // SCSI peripheral type; -1 when unknown
  friend bool operator==(const SgNode&, const SgNode&) = default;
};

// Where the kernel shows its nodes; tests point these at a tree of their own.
struct SgPaths {
  std::filesystem::path sysfsClass = "/sys/class/scsi_generic";
  std::filesystem::path devDir = "/dev";
};

// "H:C:T:L" as sysfs names a SCSI device.
std::optional<std::array<int, 4>> ParseHctl(std::string_view name);

// The nodes listed under sysfsClass (sgN/device links to the H:C:T:L folder, whose "type" file
// holds the peripheral type), sorted by node number. Empty when there is no such folder.
std::vector<SgNode> ListSgNodes(const SgPaths& paths);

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
// Which CD device answers at which adapter and target: type 5, LUN 0, SCSI id 0-7. The adapter
// is the host number. A host numbered 255 or more, and each further channel of a host, takes the
// lowest adapter number that no host uses, so that every drive keeps an address of its own.
SgAdapterMap MapSgNodes(const std::vector<SgNode>& nodes);

// How long the kernel lets a command run before aborting it.
uint32_t SgDefaultTimeoutMs(uint8_t opcode);
// Commands without a data phase, sent without a transfer whatever buffer the caller attached.
bool SgOpcodeMovesNoData(uint8_t opcode);

// The SG_IO header for a request; `sense` receives the drive's sense data.
sg_io_hdr_t BuildSgIoHeader(ScsiRequest& request, std::span<uint8_t, kSgSenseBufferSize> sense);
// Fills the request's results from what SG_IO gave back. `delivered` is false when the ioctl
// itself failed. `sense` holds the bytes the kernel wrote.
void ApplySgIoResult(const sg_io_hdr_t& header, bool delivered, std::span<const uint8_t> sense,
                     ScsiRequest& request);
// Sense data in the fixed format (key in byte 2, ASC in 12, ASCQ in 13), converted from the
// descriptor format when a drive uses that.
std::array<uint8_t, kSenseLength> FixedFormatSense(std::span<const uint8_t> sense);

// The reason shown when no CD node can be opened.
std::string SgOpenFailureReason(const std::string& path, int error, const std::string& groupName,
                                bool userInGroup);

class SgTransport : public ScsiTransport {
 public:
  // Finds the CD devices and opens their nodes (read-write, or read-only when that is all the
  // user may do: reading still works, the kernel refuses the write commands).
  explicit SgTransport(const SgPaths& paths = {});
  ~SgTransport() override;
  SgTransport(const SgTransport&) = delete;
  SgTransport& operator=(const SgTransport&) = delete;

  // True when CD devices exist but not one of their nodes could be opened.
  bool Unavailable() const { return !unavailableReason_.empty(); }
  const std::string& UnavailableReason() const { return unavailableReason_; }

  int HostAdapterCount() override { return adapterCount_; }
  void Execute(ScsiRequest& request) override;

 private:
  struct OpenNode {
    int fd = -1;
    uint8_t haId = 0;
    uint8_t target = 0;
  };
  std::vector<OpenNode> nodes_;
  int adapterCount_ = 0;
  std::string unavailableReason_;
};

}  // namespace kl
