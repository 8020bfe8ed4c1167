// The one request path to a drive: what ASPI was on the old platform. A transport knows its host
// adapters and executes one request at a time per call; it keeps no state between requests
// that a caller can see, other than a drive claimed for a burn or a copy. Implementations:
// SG_IO on /dev/sg* (or /dev/sr*), the emulated drive, and a composite of several.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kl {

enum class DataDirection : uint8_t { kNone, kFromDevice, kToDevice };

inline constexpr int kSenseLength = 14;
inline constexpr uint8_t kSrbStatusComplete = 1;     // finished without error
inline constexpr uint8_t kSrbStatusError = 4;        // finished with an error; sense may be valid
inline constexpr uint8_t kSrbStatusNoDevice = 0x82;  // nothing answers at this adapter and target

// One execute-SCSI-command request. Allocated fresh by every operation, never shared.
struct ScsiRequest {
  uint8_t haId = 0;
  uint8_t target = 0;
  uint8_t lun = 0;
  uint8_t cdbLength = 0;  // as the opcode's group says (CdbLengthOfOpcode)
  std::array<uint8_t, 16> cdb{};
  DataDirection direction = DataDirection::kNone;
  uint8_t* buffer = nullptr;  // caller's buffer of bufferLength bytes
  uint32_t bufferLength = 0;
  uint32_t timeoutMs = 0;  // 0: the transport's default for the opcode

  // Results.
  uint8_t status = 0;        // kSrbStatusComplete on success
  uint8_t scsiStatus = 0;    // the target's status byte (02h check condition)
  uint32_t transferred = 0;  // bytes actually moved
  std::array<uint8_t, kSenseLength> sense{};
  // The errno of a request the system refused or could not finish (the node would not open,
  // the ioctl failed, the command timed out); 0 otherwise. It is all there is to show then:
  // such a failure has no sense data.
  int systemError = 0;
};

// Where a device answers.
struct ScsiAddress {
  uint8_t haId = 0;
  uint8_t target = 0;
  friend bool operator==(const ScsiAddress&, const ScsiAddress&) = default;
};

// A drive held for this process alone; destroying it lets the drive go.
class ScsiClaim {
 public:
  virtual ~ScsiClaim() = default;
};

inline constexpr int kScanTargetsPerAdapter = 8;  // targets 0-7, where nothing better is known

class ScsiTransport {
 public:
  virtual ~ScsiTransport() = default;
  // Adapters are numbered 0 .. count-1; a number may have no devices behind it.
  virtual int HostAdapterCount() = 0;
  // Executes the request and fills its results. Never throws; a request the transport cannot
  // deliver at all ends with a status other than kSrbStatusComplete.
  virtual void Execute(ScsiRequest& request) = 0;
  // The addresses the drive scan asks, adapter by adapter. A transport that knows where its
  // devices are lists just those; by default every adapter's targets 0-7.
  virtual std::vector<ScsiAddress> DeviceAddresses();
  // Takes the drive for this process alone for the length of a burn or a copy, so that other
  // programs, automounters and the kernel's media polling keep off it, until the returned claim
  // is destroyed. Null, with `failure` saying why, when the drive cannot be taken. A transport
  // whose drives nobody else can reach has nothing to take: its claims always succeed.
  virtual std::unique_ptr<ScsiClaim> Claim(uint8_t haId, uint8_t target, std::string& failure);
  // The most bytes one command may move to or from the drive; 0 when the transport sets no
  // limit of its own.
  virtual uint32_t MaxTransferLength(uint8_t haId, uint8_t target);
  // The block device the kernel made for the drive (/dev/srN), through which the desktop
  // mounts its disc; empty when there is none.
  virtual std::string BlockDevicePath(uint8_t haId, uint8_t target);
};

}  // namespace kl
