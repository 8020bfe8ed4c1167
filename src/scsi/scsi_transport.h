// The one request path to a drive: what ASPI was on the old platform. A transport knows its host
// adapters and executes one request at a time per call; it keeps no state between requests
// that a caller can see. Implementations: SG_IO on /dev/sg*, the emulated drive, and a
// composite of several.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
  uint8_t cdbLength = 0;  // 6, 10 or 12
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
};

class ScsiTransport {
 public:
  virtual ~ScsiTransport() = default;
  // Adapters are numbered 0 .. count-1; a number may have no devices behind it.
  virtual int HostAdapterCount() = 0;
  // Executes the request and fills its results. Never throws; a request the transport cannot
  // deliver at all ends with a status other than kSrbStatusComplete.
  virtual void Execute(ScsiRequest& request) = 0;
};

}  // namespace kl
