// Sector code kernels for x86-64 with AVX2 and PCLMULQDQ. The core is built for the baseline
// x86-64, so every function here carries its instruction set as a target attribute and runs
// only after the CPU said it has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include "formats/edc_ecc_fold.h"
#include "formats/edc_ecc_internal.h"

#define KL_TARGET_AVX2 __attribute__((target("avx2,pclmul")))

namespace kl::sector_codes {

namespace {

// A constant multiplier as two 16-entry tables (low and high nibble of the operand), each
// repeated for both 128-bit lanes of a pshufb.
struct NibbleTables {
  alignas(32) std::array<uint8_t, 32> low{};
  alignas(32) std::array<uint8_t, 32> high{};
};

constexpr NibbleTables MakeNibbleTables(uint8_t factor) {
  NibbleTables t;
  for (int i = 0; i < 16; ++i) {
    t.low[i] = t.low[i + 16] = GfMul(static_cast<uint8_t>(i), factor);
    t.high[i] = t.high[i + 16] = GfMul(static_cast<uint8_t>(i << 4), factor);
  }
  return t;
}

constexpr NibbleTables kParityNibbles = MakeNibbleTables(ParityFromSums(1, 0));

KL_TARGET_AVX2 inline __m256i Load256(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

KL_TARGET_AVX2 inline void Store256(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

KL_TARGET_AVX2 inline __m256i Xor(__m256i a, __m256i b) {
  return _mm256_xor_si256(a, b);
}

// Each byte times alpha.
KL_TARGET_AVX2 inline __m256i Mul2(__m256i v) {
  const __m256i carries = _mm256_cmpgt_epi8(_mm256_setzero_si256(), v);
  return Xor(_mm256_add_epi8(v, v), _mm256_and_si256(carries, _mm256_set1_epi8(0x1D)));
}

KL_TARGET_AVX2 inline __m256i MulConst(__m256i v, const NibbleTables& t) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_shuffle_epi8(Load256(t.low.data()), _mm256_and_si256(v, nibble));
  const __m256i high = _mm256_shuffle_epi8(Load256(t.high.data()),
                                           _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  return Xor(low, high);
}

KL_TARGET_AVX2 inline __m128i Load128(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

KL_TARGET_AVX2 inline __m128i Fold128(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

KL_TARGET_AVX2 inline __m128i FoldConstants(EdcFold fold) {
  return _mm_set_epi64x(static_cast<long long>(fold.high), static_cast<long long>(fold.low));
}

// Four 16-byte lanes fold 64 bytes forward per round; the 128-bit state is reduced without a
// table, and only the last bytes (under 16) go through it.
KL_TARGET_AVX2 uint32_t EdcPclmul(const uint8_t* data, size_t size, uint32_t crc) {
  if (size < 64) return EdcSlicing(data, size, crc);
  const __m128i k512 = FoldConstants(kEdcFold<512>);
  const __m128i k128 = FoldConstants(kEdcFold<128>);
  __m128i x0 = _mm_xor_si128(Load128(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = Load128(data + 16);
  __m128i x2 = Load128(data + 32);
  __m128i x3 = Load128(data + 48);
  data += 64;
  size -= 64;
  for (; size >= 64; data += 64, size -= 64) {
    x0 = Fold128(x0, k512, Load128(data));
    x1 = Fold128(x1, k512, Load128(data + 16));
    x2 = Fold128(x2, k512, Load128(data + 32));
    x3 = Fold128(x3, k512, Load128(data + 48));
  }
  __m128i x = Fold128(Fold128(Fold128(x0, k128, x1), k128, x2), k128, x3);
  for (; size >= 16; data += 16, size -= 16) x = Fold128(x, k128, Load128(data));
  return EdcSlicing(data, size, EdcReduceState(x));
}

// Columns 0-31, 32-63 and 54-85 of each row, Horner sum and plain sum per column.
KL_TARGET_AVX2 void EccPAvx2(const uint8_t* data, uint8_t* parity) {
  constexpr int kStarts[3] = {0, 32, 54};
  __m256i h[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  __m256i s[3] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  for (int r = 0; r < kPRows; ++r) {
    for (int k = 0; k < 3; ++k) {
      const __m256i x = Load256(data + r * kRowSize + kStarts[k]);
      h[k] = Xor(Mul2(h[k]), x);
      s[k] = Xor(s[k], x);
    }
  }
  for (int k = 0; k < 3; ++k) {
    const __m256i p0 = MulConst(Xor(s[k], Mul2(Mul2(h[k]))), kParityNibbles);
    Store256(parity + kStarts[k], p0);
    Store256(parity + kRowSize + kStarts[k], Xor(p0, s[k]));
  }
}

// Q as in the portable kernel: a Horner sum over the diagonals' unwrapped rows u = 0..67,
// where the words u-25..u of row u mod 26 hold one word of every diagonal (diagonal j at word
// 25 - j). Rows are first copied between zero words, so every window is two plain loads.
KL_TARGET_AVX2 void EccQAvx2(const uint8_t* data, uint8_t* parity) {
  constexpr int kPad = 2 * (kQRows - 1);
  constexpr int kPaddedRow = 200;  // 50 + 86 + 50, and the last window's 64 bytes from 134
  constexpr int kUnwrappedRows = kQRows + kQLength - 1;
  alignas(32) uint8_t padded[kQRows][kPaddedRow];
  const __m256i zero = _mm256_setzero_si256();
  for (int r = 0; r < kQRows; ++r) {
    uint8_t* to = padded[r];
    const uint8_t* from = data + r * kRowSize;
    Store256(to, zero);
    Store256(to + kPad - 32, zero);
    Store256(to + kPad, Load256(from));
    Store256(to + kPad + 32, Load256(from + 32));
    Store256(to + kPad + kRowSize - 32, Load256(from + kRowSize - 32));
    Store256(to + kPad + kRowSize, zero);
    Store256(to + kPaddedRow - 32, zero);
  }
  __m256i h0 = zero;
  __m256i h1 = zero;
  __m256i s0 = zero;
  __m256i s1 = zero;
  int r = 0;
  for (int u = 0; u < kUnwrappedRows; ++u) {
    const uint8_t* window = padded[r] + 2 * u;
    const __m256i x0 = Load256(window);
    const __m256i x1 = Load256(window + 32);
    h0 = Xor(Mul2(h0), x0);
    h1 = Xor(Mul2(h1), x1);
    s0 = Xor(s0, x0);
    s1 = Xor(s1, x1);
    if (++r == kQRows) r = 0;
  }
  // Byte 2k + b of the sums belongs to diagonal 25 - k.
  alignas(32) uint8_t horner[64];
  alignas(32) uint8_t sums[64];
  Store256(horner, h0);
  Store256(horner + 32, h1);
  Store256(sums, s0);
  Store256(sums + 32, s1);
  for (int j = 0; j < kQRows; ++j) {
    for (int b = 0; b < 2; ++b) {
      const int at = 2 * (kQRows - 1 - j) + b;
      const uint8_t q0 = ParityFromSums(sums[at], GfMulPow(horner[at], j - 23));
      parity[2 * j + b] = q0;
      parity[kQDiagonals + 2 * j + b] = static_cast<uint8_t>(q0 ^ sums[at]);
    }
  }
}

KL_TARGET_AVX2 void ScrambleAvx2(uint8_t* sector) {
  uint8_t* p = sector + kHeaderOffset;
  const uint8_t* t = kScrambleTable.data();
  int i = 0;
  for (; i + 32 <= kScrambledSize; i += 32) Store256(p + i, Xor(Load256(p + i), Load256(t + i)));
  for (; i < kScrambledSize; ++i) p[i] ^= t[i];
}

bool Avx2Supported() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("pclmul");
}

}  // namespace

const Kernels kAvx2Kernels = {"avx2", Avx2Supported, EdcPclmul, EccPAvx2, EccQAvx2, ScrambleAvx2};

}  // namespace kl::sector_codes

#endif  // __x86_64__
