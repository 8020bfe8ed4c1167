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

}  // namespace kl
