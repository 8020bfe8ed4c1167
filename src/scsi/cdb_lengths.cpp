#include "scsi/cdb_lengths.h"

#include "formats/byte_order.h"

namespace kl {

uint8_t CdbLengthOfOpcode(uint8_t opcode) {
  switch (opcode >> 5) {
    case 0:
      return 6;
    case 1:
    case 2:
      return 10;
    case 4:
      return 16;
    case 5:
      return 12;
    default:
      return 0;
  }
}

std::optional<uint32_t> CdbTransferLength(std::span<const uint8_t, 16> cdb) {
  switch (cdb[0]) {
    case 0x00:  // TEST UNIT READY
    case 0x1B:  // START STOP UNIT
    case 0x1E:  // PREVENT ALLOW MEDIUM REMOVAL
    case 0x2B:  // SEEK(10)
    case 0x35:  // SYNCHRONIZE CACHE
    case 0x5B:  // CLOSE TRACK/SESSION
    case 0xBB:  // SET CD SPEED
      return 0;
    case 0x03:  // REQUEST SENSE
    case 0x15:  // MODE SELECT(6)
    case 0x1A:  // MODE SENSE(6)
      return cdb[4];
    case 0x12:  // INQUIRY: byte 3 is the high byte since SPC-3, reserved (0) before
      return LoadBe16(&cdb[3]);
    case 0x25:  // READ CAPACITY
      return 8;
    case 0x43:  // READ TOC/PMA/ATIP
    case 0x46:  // GET CONFIGURATION
    case 0x4A:  // GET EVENT STATUS NOTIFICATION
    case 0x51:  // READ DISC INFORMATION
    case 0x52:  // READ TRACK INFORMATION
    case 0x55:  // MODE SELECT(10)
    case 0x5A:  // MODE SENSE(10)
      return LoadBe16(&cdb[7]);
    case 0x5D:  // SEND CUE SHEET
      return (uint32_t{cdb[6]} << 16) | LoadBe16(&cdb[7]);
    default:
      return std::nullopt;
  }
}

}  // namespace kl
