/*
 * Translates between a ScsiRequest and the kernel's SG_IO header, without issuing the ioctl
 * itself. BuildSgIoHeader comes first and checks lengths before anything is sent; after the ioctl,
 * ApplySgIoResult takes the same header back, with the sense buffer it pointed at, and writes
 * status, byte count, sense and errno into the request.
 */
#include "scsi/sg_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "scsi/cdb_lengths.h"
#include "scsi/mmc_opcodes.h"

namespace kl {
namespace {

constexpr int kDriverSense = 0x08;  // "sense data attached": not an error by itself
constexpr int kDidNoConnect = 0x01;
constexpr int kDidBusBusy = 0x02;
constexpr int kDidTimeOut = 0x03;
constexpr int kDriverTimeout = 0x06;
constexpr int kMaskedBusy = 0x04;                 // status 08h
constexpr int kMaskedReservationConflict = 0x0C;  // status 18h

// The errno that tells what went wrong when the drive gave no sense data.
int ErrorWithoutSense(const sg_io_hdr_t& header) {
  // The kernel keeps the driver code in the low four bits; the mask drops what lies above them.
  if (header.host_status == kDidTimeOut || (header.driver_status & 0x0F) == kDriverTimeout) {
    return ETIMEDOUT;
  }
  if (header.host_status == kDidNoConnect) return ENODEV;
  // masked_status is the SCSI status shifted right by one bit, so 08h arrives as 04h and 18h as
  // 0Ch.
  if (header.host_status == kDidBusBusy || header.masked_status == kMaskedBusy ||
      header.masked_status == kMaskedReservationConflict) {
    return EBUSY;
  }
  return EIO;
}

}  // namespace

uint32_t SgDefaultTimeoutMs(uint8_t opcode) {
  switch (static_cast<MmcOpcode>(opcode)) {
    case MmcOpcode::kWrite10:
    case MmcOpcode::kWrite12:  // the first one may wait for power calibration or the lead-in
      return 200'000;
    case MmcOpcode::kStartStopUnit:  // loading and spinning up
      return 300'000;
    case MmcOpcode::kSynchronizeCache:  // ... and CLOSE TRACK/SESSION without IMMED: a lead-out at
                                        // 1x
    case MmcOpcode::kCloseTrackSession:
      return 3'600'000;
    default:
      return 30'000;
  }
}

std::optional<sg_io_hdr_t> BuildSgIoHeader(ScsiRequest& request,
                                           std::span<uint8_t, kSgSenseBufferSize> sense) {
  const uint8_t opcode = request.cdb[0];
  uint8_t cdbLength = CdbLengthOfOpcode(opcode);
  if (cdbLength == 0) cdbLength = request.cdbLength;
  if (cdbLength == 0 || cdbLength > request.cdb.size()) return std::nullopt;

  const bool hasBuffer = request.direction != DataDirection::kNone && request.buffer != nullptr;
  const uint32_t offered = hasBuffer ? request.bufferLength : 0;
  // The CDB's own length wins over the buffer's. With a 96-byte buffer, a CDB asking for 36 moves
  // 36, one asking for 128 is refused, and one that does not tell moves 96.
  const uint32_t length = CdbTransferLength(request.cdb).value_or(offered);
  if (length > offered) return std::nullopt;

  sg_io_hdr_t header;
  // Zeroing also sets the fields not assigned below, such as flags and iovec_count, where 0 means
  // a single plain buffer.
  std::memset(&header, 0, sizeof header);
  header.interface_id = 'S';
  if (length == 0) {
    header.dxfer_direction = SG_DXFER_NONE;
  } else {
    header.dxfer_direction =
        request.direction == DataDirection::kFromDevice ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
    header.dxferp = request.buffer;
    header.dxfer_len = length;
  }
  // The header holds bare pointers into the request, its buffer and `sense`, so all three must
  // stay in place until the ioctl has returned.
  header.cmdp = request.cdb.data();
  header.cmd_len = cdbLength;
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
    // The low bit tells current from deferred errors in both formats: 72h becomes 70h and 73h
    // becomes 71h. The bytes 72 05 24 00 end up as key 5 in byte 2, 24h in byte 12 and 00h in byte
    // 13.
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

void ApplySgIoResult(const sg_io_hdr_t& header, bool delivered, int error,
                     std::span<const uint8_t> sense, ScsiRequest& request) {
  request.transferred = 0;
  request.scsiStatus = 0;
  request.sense.fill(0);
  request.systemError = 0;
  if (!delivered) {
    request.status = kSrbStatusError;
    request.systemError = error != 0 ? error : EIO;
    return;
  }
  request.scsiStatus = header.status;
  if (header.dxfer_direction != SG_DXFER_NONE) {
    // The residue is what did not move: 2048 asked with 512 left gives 1536. The clamp keeps a
    // negative or oversized residue from wrapping the unsigned count.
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
  // Only the bytes the kernel reports as written are read; the rest of the buffer is not sense
  // data.
  request.sense = FixedFormatSense(sense.first(std::min<size_t>(sense.size(), header.sb_len_wr)));
  // Key and ASC both zero count as no sense, and an errno is then derived from the header.
  const bool hasSense = (request.sense[2] & 0x0F) != 0 || request.sense[12] != 0;
  if (!hasSense) request.systemError = ErrorWithoutSense(header);
}

}  // namespace kl
