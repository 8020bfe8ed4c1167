// The 16-byte P-Q sub-channel block that follows each 2352-byte sector of a raw disc-at-once
// recording: Q in bytes 0-9 (BCD times), its CRC in 10-11, P in byte 15.
#pragma once

#include <cstdint>

namespace kl {

inline constexpr int kPQBlockSize = 16;
inline constexpr uint8_t kPFlagSet = 0x80;

// Times are BCD: the relative time is a plain count of sectors, the absolute time the address
// + 150 (+ 450150 below -150). The CRC is stored as ECMA-130 prescribes (inverted), so that a
// recorder that records what it is sent writes Q that readers accept.
void FillPQBlock(uint8_t* block, uint8_t ctlAdr, uint8_t trackNumber, uint8_t index,
                 int32_t relative, int32_t lba, bool p);
// A lead-in block: the 16-byte table entry with bytes 3-5 set to the relative time, then its CRC.
void FillLeadInPQBlock(uint8_t* block, const uint8_t* tocEntry, int32_t relative);

}  // namespace kl
