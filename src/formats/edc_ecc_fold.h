// The last step of the carry-less EDC: the 128-bit folding state to the 32-bit register, shared
// by the AVX2 and AVX-512 kernels (their target attributes include PCLMULQDQ, so this inlines).
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#include "formats/edc_ecc_internal.h"

namespace kl::sector_codes {

// The register after the 16 bytes that `state` holds, from a zero register.
__attribute__((target("pclmul"))) inline uint32_t EdcReduceState(__m128i state) {
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  const auto& k = kEdcReduction;
  __m128i x = _mm_xor_si128(
      _mm_clmulepi64_si128(state, _mm_cvtsi64_si128(static_cast<long long>(k.fold96)), 0x00),
      _mm_srli_si128(state, 8));
  x = _mm_xor_si128(
      _mm_srli_si128(x, 4),
      _mm_clmulepi64_si128(_mm_and_si128(x, low32),
                           _mm_cvtsi64_si128(static_cast<long long>(k.fold64)), 0x00));
  const __m128i barrett =
      _mm_set_epi64x(static_cast<long long>(k.quotient), static_cast<long long>(k.polynomial));
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), barrett, 0x10), low32);
  t = _mm_clmulepi64_si128(t, barrett, 0x00);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x, t), 4)));
}

}  // namespace kl::sector_codes

#endif
