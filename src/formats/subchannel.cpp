/*
 * Gathers a block's Q bits out of its raw bytes and spreads P and Q back over them.
 */
#include "formats/subchannel.h"

namespace kl {

void SubQFromPw(const uint8_t* pw, uint8_t* q) {
  for (size_t byte = 0; byte < kSubQSize; ++byte) {
    uint8_t value = 0;
    for (size_t bit = 0; bit < 8; ++bit) {
      value = static_cast<uint8_t>((value << 1) | ((pw[byte * 8 + bit] >> 6) & 1));
    }
    q[byte] = value;
  }
}

void PwFromPq(const uint8_t* pq, uint8_t* pw) {
  const uint8_t p = (pq[15] & 0x80) != 0 ? 0x80 : 0x00;
  for (size_t i = 0; i < kPwBlockSize; ++i) {
    // Most significant bit first: i = 10 takes bit 5 of pq[1].
    const int q = (pq[i / 8] >> (7 - i % 8)) & 1;
    pw[i] = static_cast<uint8_t>(p | (q << 6));
  }
}

}  // namespace kl
