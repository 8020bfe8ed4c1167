// The SG_IO request for a ScsiRequest, and what its answer means. Pure functions, so that every
// field the kernel sees can be checked without a drive.
#pragma once

#include <scsi/sg.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "scsi/scsi_transport.h"

namespace kl {

inline constexpr int kSgSenseBufferSize = 32;
// The generic driver's reserved buffer is raised to this at every open, so that a 27-block
// packet (63,936 bytes of raw sectors) or a 64 KiB read never needs memory of its own.
inline constexpr uint32_t kSgReservedSize = 65536;

// How long the kernel lets a command run before aborting it.
uint32_t SgDefaultTimeoutMs(uint8_t opcode);

// The SG_IO header for a request; `sense` receives the drive's sense data. The CDB length is
// the one the opcode's group gives (the request's own only for the groups that do not say), and
// exactly as many bytes move as the CDB says (CdbTransferLength); where the CDB does not tell
// (READ CD, WRITE), the whole buffer. Nothing when the CDB asks for more than the buffer holds
// or its length is not known.
std::optional<sg_io_hdr_t> BuildSgIoHeader(ScsiRequest& request,
                                           std::span<uint8_t, kSgSenseBufferSize> sense);

// Fills the request's results from what SG_IO gave back. `delivered` is false when the ioctl
// itself failed, with its errno in `error`. `sense` holds the bytes the kernel wrote. A failure
// without sense data keeps an errno (the ioctl's, or one for a timeout, a busy target or a lost
// connection) so that it can be told apart from 00/00/00.
void ApplySgIoResult(const sg_io_hdr_t& header, bool delivered, int error,
                     std::span<const uint8_t> sense, ScsiRequest& request);

// Sense data in the fixed format (key in byte 2, ASC in 12, ASCQ in 13), converted from the
// descriptor format when a drive uses that.
std::array<uint8_t, kSenseLength> FixedFormatSense(std::span<const uint8_t> sense);

}  // namespace kl
