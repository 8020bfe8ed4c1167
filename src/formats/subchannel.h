// The sub-channel as a drive delivers it raw: 96 bytes per block, one bit of each of the eight
// channels P-W in every byte (P in bit 7, Q in bit 6, R-W below).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kl {

inline constexpr size_t kPwBlockSize = 96;
inline constexpr size_t kSubQSize = 12;  // 10 bytes of data and the CRC

// The 12 Q bytes of one block's 96 raw P-W bytes `pw`, into `q`: bit 6 of each byte in turn,
// the first byte's the most significant bit of q[0]. P and R-W are passed over.
void SubQFromPw(const uint8_t* pw, uint8_t* q);
// The other way: the 96 raw P-W bytes of a block from its 16-byte P-Q block `pq` (Q in bytes
// 0-11, P in bit 7 of byte 15); R-W stay zero.
void PwFromPq(const uint8_t* pq, uint8_t* pw);

}  // namespace kl
