// Addresses as the answers of READ DISC INFORMATION and READ TOC/PMA/ATIP give them.
#pragma once

#include <cstdint>

#include "formats/byte_order.h"
#include "formats/calculations.h"

namespace kl::vdrive {

// "00 M S F" of an address, binary.
inline void PutMsfAddress(uint8_t* p, int32_t lba) {
  const Msf msf = LbaToMsf(lba);
  p[0] = 0;
  p[1] = msf.m;
  p[2] = msf.s;
  p[3] = msf.f;
}

// The address as "00 M S F" or as a logical block address.
inline void PutAddress(uint8_t* p, int32_t lba, bool msf) {
  if (msf) {
    PutMsfAddress(p, lba);
  } else {
    StoreBe32(p, static_cast<uint32_t>(lba));
  }
}

// M, S and F of an address, binary or BCD.
inline void MsfBytes(int32_t lba, uint8_t out[3], bool bcd = false) {
  const Msf msf = bcd ? LbaToBcdMsf(lba) : LbaToMsf(lba);
  out[0] = msf.m;
  out[1] = msf.s;
  out[2] = msf.f;
}

}  // namespace kl::vdrive
