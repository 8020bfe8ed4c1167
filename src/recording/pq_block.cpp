/*
 * Builds the 16-byte blocks in place; the CRC is stored only after the Q bytes it protects are
 * final.
 */
#include "recording/pq_block.h"

#include <cstring>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"

namespace kl {

void FillPQBlock(uint8_t* block, uint8_t ctlAdr, uint8_t trackNumber, uint8_t index,
                 int32_t relative, int32_t lba, bool p) {
  // Clears byte 6 and bytes 12 to 14 too, which nothing below sets.
  std::memset(block, 0, kPQBlockSize);
  block[0] = ctlAdr;
  // 0xAA is stored as it stands, while track 12 becomes 0x12.
  block[1] = trackNumber == 0xAA ? 0xAA : ByteToBcd(trackNumber);
  block[2] = ByteToBcd(index);
  const Msf rel = FramesToBcdMsf(relative);
  block[3] = rel.m;
  block[4] = rel.s;
  block[5] = rel.f;
  const Msf abs = LbaToBcdMsf(lba);
  block[7] = abs.m;
  block[8] = abs.s;
  block[9] = abs.f;
  StoreSubQCrc16(block);
  block[15] = p ? kPFlagSet : 0x00;
}

void FillLeadInPQBlock(uint8_t* block, const uint8_t* tocEntry, int32_t relative) {
  // The entry must supply all 16 bytes; only the relative time and the CRC are replaced.
  std::memcpy(block, tocEntry, kPQBlockSize);
  const Msf rel = FramesToBcdMsf(relative);
  block[3] = rel.m;
  block[4] = rel.s;
  block[5] = rel.f;
  StoreSubQCrc16(block);
}

}  // namespace kl
