// Sector code kernels for x86-64 with AVX-512 (F, BW, VL, VBMI), GFNI and VPCLMULQDQ. As in the
// AVX2 file, the instruction set is a per-function target attribute; the set runs only after
// the CPU said it has all of it.
#if defined(__x86_64__)

#include <immintrin.h>

#include "formats/edc_ecc_fold.h"
#include "formats/edc_ecc_internal.h"

#define KL_TARGET_AVX512 \
  __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,gfni,vpclmulqdq,pclmul")))

namespace kl::sector_codes {

namespace {

// vgf2p8affineqb applies an 8x8 bit matrix to every byte: output bit i is the parity of the
// input AND byte 7-i of the matrix. Any GF(2)-linear byte map fits, so multiplication by a
// constant of our field does too (GFNI's own multiply uses the other polynomial, 11Bh).
template <typename Map>
constexpr uint64_t AffineMatrix(Map map) {
  uint64_t matrix = 0;
  for (int i = 0; i < 8; ++i) {
    uint64_t row = 0;
    for (int k = 0; k < 8; ++k) {
      if ((map(static_cast<uint8_t>(1u << k)) >> i) & 1u) row |= uint64_t{1} << k;
    }
    matrix |= row << (8 * (7 - i));
  }
  return matrix;
}

constexpr uint64_t MulMatrix(uint8_t factor) {
  return AffineMatrix([factor](uint8_t v) { return GfMul(v, factor); });
}

// For per-byte factors the data go over to GFNI's field: both fields are GF(2^8), and mapping
// alpha to a root of our polynomial in the 11Bh field carries products to products, so
// vgf2p8mulb multiplies there and one affine step brings the sums back.
constexpr uint8_t MulGfni(uint8_t a, uint8_t b) {
  return GfMulBitwise(a, b, 0x1B);
}

constexpr uint8_t FindIsomorphicRoot() {
  for (int candidate = 2; candidate < 256; ++candidate) {
    uint8_t powers[9] = {1};
    for (int i = 1; i < 9; ++i) powers[i] = MulGfni(powers[i - 1], static_cast<uint8_t>(candidate));
    if ((powers[8] ^ powers[4] ^ powers[3] ^ powers[2] ^ powers[0]) == 0) {
      return static_cast<uint8_t>(candidate);
    }
  }
  return 0;
}

constexpr uint8_t kIsomorphicRoot = FindIsomorphicRoot();
static_assert(kIsomorphicRoot != 0);

constexpr uint8_t ToGfni(uint8_t v) {
  uint8_t image = 0;
  uint8_t power = 1;
  for (int k = 0; k < 8; ++k) {
    if ((v >> k) & 1u) image = static_cast<uint8_t>(image ^ power);
    power = MulGfni(power, kIsomorphicRoot);
  }
  return image;
}

constexpr uint8_t FromGfni(uint8_t v) {
  for (int x = 0; x < 256; ++x) {
    if (ToGfni(static_cast<uint8_t>(x)) == v) return static_cast<uint8_t>(x);
  }
  return 0;
}

static_assert(ToGfni(GfMul(0x53, 0xCA)) == MulGfni(ToGfni(0x53), ToGfni(0xCA)));
static_assert(FromGfni(ToGfni(0x9E)) == 0x9E);

constexpr uint64_t kToGfniMatrix = AffineMatrix(ToGfni);
constexpr uint64_t kFromGfniMatrix = AffineMatrix(FromGfni);

struct alignas(64) ByteVector {
  std::array<uint8_t, 64> bytes{};
};

// Second-syndrome weights alpha^(44-n) of Q words n = first.. in GFNI's field, zero past them.
constexpr ByteVector MakeQWeights(int first, int count) {
  ByteVector w;
  for (int i = 0; i < 2 * count; ++i) w.bytes[i] = ToGfni(GfPow(kQLength + 1 - (first + i / 2)));
  return w;
}

constexpr ByteVector kQWeightsLow = MakeQWeights(0, kQRows);                   // words 0-25
constexpr ByteVector kQWeightsHigh = MakeQWeights(kQRows, kQLength - kQRows);  // words 26-42

// Row r's word m belongs to diagonal (r - m) mod 26; words m and m + 26 share one, so a row
// folded to 26 words maps onto the diagonals by one byte permutation per row.
struct alignas(64) QRowPermutations {
  std::array<ByteVector, kQRows> rows{};
};

constexpr QRowPermutations MakeQRowPermutations() {
  QRowPermutations p;
  for (int r = 0; r < kQRows; ++r) {
    for (int j = 0; j < kQRows; ++j) {
      for (int b = 0; b < 2; ++b) {
        p.rows[r].bytes[2 * j + b] = static_cast<uint8_t>(2 * ((r - j + kQRows) % kQRows) + b);
      }
    }
  }
  return p;
}

constexpr QRowPermutations kQRowPermutations = MakeQRowPermutations();

constexpr __mmask64 BytesMask(int count) {
  return (uint64_t{1} << count) - 1;
}

KL_TARGET_AVX512 inline __m512i Load512(const void* p) {
  return _mm512_loadu_si512(p);
}

KL_TARGET_AVX512 inline __m512i Xor(__m512i a, __m512i b) {
  return _mm512_xor_si512(a, b);
}

KL_TARGET_AVX512 inline __m512i Affine(__m512i v, uint64_t matrix) {
  return _mm512_gf2p8affine_epi64_epi8(v, _mm512_set1_epi64(static_cast<long long>(matrix)), 0);
}

KL_TARGET_AVX512 inline __m128i Fold128(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

KL_TARGET_AVX512 inline __m512i Fold512(__m512i x, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                   _mm512_clmulepi64_epi128(x, k, 0x11), next, 0x96);
}

KL_TARGET_AVX512 inline __m128i FoldConstants(EdcFold fold) {
  return _mm_set_epi64x(static_cast<long long>(fold.high), static_cast<long long>(fold.low));
}

KL_TARGET_AVX512 inline __m512i FoldConstants4(EdcFold fold) {
  const auto high = static_cast<long long>(fold.high);
  const auto low = static_cast<long long>(fold.low);
  return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

// GCC 12's unmasked forms of these start from an "undefined" register that -Wuninitialized
// flags once inlined; the zero-masked forms with every lane selected are the same instructions.
KL_TARGET_AVX512 inline __m128i Lane(__m512i v, int lane) {
  switch (lane) {
    case 1:
      return _mm512_maskz_extracti32x4_epi32(0xF, v, 1);
    case 2:
      return _mm512_maskz_extracti32x4_epi32(0xF, v, 2);
    case 3:
      return _mm512_maskz_extracti32x4_epi32(0xF, v, 3);
    default:
      return _mm512_maskz_extracti32x4_epi32(0xF, v, 0);
  }
}

KL_TARGET_AVX512 inline __m512i PermuteBytes(__m512i index, __m512i v) {
  return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, v);
}

// Each 512-bit register is four independent 16-byte lanes; four registers fold 256 bytes
// forward per round, then one, then the lanes fold into one, which is reduced without a table;
// only the last bytes (under 16) go through it.
KL_TARGET_AVX512 uint32_t EdcVpclmul(const uint8_t* data, size_t size, uint32_t crc) {
  if (size < 64) return EdcSlicing(data, size, crc);
  const __m512i k512 = FoldConstants4(kEdcFold<512>);
  __m512i x = Xor(Load512(data), _mm512_maskz_set1_epi32(1, static_cast<int>(crc)));
  data += 64;
  size -= 64;
  if (size >= 192) {
    const __m512i k2048 = FoldConstants4(kEdcFold<2048>);
    __m512i x1 = Load512(data);
    __m512i x2 = Load512(data + 64);
    __m512i x3 = Load512(data + 128);
    data += 192;
    size -= 192;
    for (; size >= 256; data += 256, size -= 256) {
      x = Fold512(x, k2048, Load512(data));
      x1 = Fold512(x1, k2048, Load512(data + 64));
      x2 = Fold512(x2, k2048, Load512(data + 128));
      x3 = Fold512(x3, k2048, Load512(data + 192));
    }
    x = Fold512(Fold512(Fold512(x, k512, x1), k512, x2), k512, x3);
  }
  for (; size >= 64; data += 64, size -= 64) x = Fold512(x, k512, Load512(data));
  const __m128i k128 = FoldConstants(kEdcFold<128>);
  __m128i r = Fold128(Lane(x, 2), k128, Lane(x, 3));
  r = Fold128(Lane(x, 1), FoldConstants(kEdcFold<256>), r);
  r = Fold128(Lane(x, 0), FoldConstants(kEdcFold<384>), r);
  for (; size >= 16; data += 16, size -= 16) {
    r = Fold128(r, k128, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data)));
  }
  return EdcSlicing(data, size, EdcReduceState(r));
}

// Columns 0-63 and 64-85 of each row; the Horner sums run in two halves of 12 rows so that
// the chains of dependent multiplies stay short.
KL_TARGET_AVX512 void EccPAvx512(const uint8_t* data, uint8_t* parity) {
  constexpr __mmask64 kTail = BytesMask(kRowSize - 64);
  constexpr int kHalf = kPRows / 2;
  constexpr uint64_t kTimesAlpha = MulMatrix(2);
  __m512i ha1 = _mm512_setzero_si512();
  __m512i ha2 = _mm512_setzero_si512();
  __m512i hb1 = _mm512_setzero_si512();
  __m512i hb2 = _mm512_setzero_si512();
  __m512i sa = _mm512_setzero_si512();
  __m512i sb = _mm512_setzero_si512();
  for (int r = 0; r < kHalf; ++r) {
    const uint8_t* row1 = data + r * kRowSize;
    const uint8_t* row2 = row1 + kHalf * kRowSize;
    const __m512i a1 = Load512(row1);
    const __m512i a2 = Load512(row2);
    const __m512i b1 = _mm512_maskz_loadu_epi8(kTail, row1 + 64);
    const __m512i b2 = _mm512_maskz_loadu_epi8(kTail, row2 + 64);
    ha1 = Xor(Affine(ha1, kTimesAlpha), a1);
    ha2 = Xor(Affine(ha2, kTimesAlpha), a2);
    hb1 = Xor(Affine(hb1, kTimesAlpha), b1);
    hb2 = Xor(Affine(hb2, kTimesAlpha), b2);
    sa = _mm512_ternarylogic_epi64(sa, a1, a2, 0x96);
    sb = _mm512_ternarylogic_epi64(sb, b1, b2, 0x96);
  }
  // s1 = alpha^2 (alpha^12 h1 + h2)
  constexpr uint64_t kFirstHalf = MulMatrix(GfPow(kHalf + 2));
  constexpr uint64_t kSecondHalf = MulMatrix(GfPow(2));
  constexpr uint64_t kParity = MulMatrix(ParityFromSums(1, 0));
  const __m512i p0a =
      Affine(_mm512_ternarylogic_epi64(sa, Affine(ha1, kFirstHalf), Affine(ha2, kSecondHalf), 0x96),
             kParity);
  const __m512i p0b =
      Affine(_mm512_ternarylogic_epi64(sb, Affine(hb1, kFirstHalf), Affine(hb2, kSecondHalf), 0x96),
             kParity);
  _mm512_storeu_si512(parity, p0a);
  _mm512_mask_storeu_epi8(parity + 64, kTail, p0b);
  _mm512_storeu_si512(parity + kRowSize, Xor(p0a, sa));
  _mm512_mask_storeu_epi8(parity + kRowSize + 64, kTail, Xor(p0b, sb));
}

// Q by rows: each row is weighted per word (in GFNI's field), folded to 26 words and permuted
// onto the diagonals; the plain sums take the same permutation.
KL_TARGET_AVX512 void EccQAvx512(const uint8_t* data, uint8_t* parity) {
  constexpr __mmask64 kHigh = BytesMask(2 * (kQLength - kQRows));
  constexpr __mmask64 kDiagonals = BytesMask(kQDiagonals);
  const __m512i weightsLow = Load512(kQWeightsLow.bytes.data());
  const __m512i weightsHigh = Load512(kQWeightsHigh.bytes.data());
  __m512i s0 = _mm512_setzero_si512();
  __m512i s1 = _mm512_setzero_si512();
  for (int r = 0; r < kQRows; ++r) {
    const uint8_t* row = data + r * kRowSize;
    const __m512i low = Load512(row);  // words 26-31 in it get weight 0 and no diagonal
    const __m512i high = _mm512_maskz_loadu_epi8(kHigh, row + 2 * kQRows);
    const __m512i weighted = Xor(_mm512_gf2p8mul_epi8(Affine(low, kToGfniMatrix), weightsLow),
                                 _mm512_gf2p8mul_epi8(Affine(high, kToGfniMatrix), weightsHigh));
    const __m512i permutation = Load512(kQRowPermutations.rows[r].bytes.data());
    s1 = Xor(s1, PermuteBytes(permutation, weighted));
    s0 = Xor(s0, PermuteBytes(permutation, Xor(low, high)));
  }
  constexpr uint64_t kParity = MulMatrix(ParityFromSums(1, 0));
  const __m512i q0 = Affine(Xor(s0, Affine(s1, kFromGfniMatrix)), kParity);
  _mm512_mask_storeu_epi8(parity, kDiagonals, q0);
  _mm512_mask_storeu_epi8(parity + kQDiagonals, kDiagonals, Xor(q0, s0));
}

KL_TARGET_AVX512 void ScrambleAvx512(uint8_t* sector) {
  uint8_t* p = sector + kHeaderOffset;
  const uint8_t* t = kScrambleTable.data();
  int i = 0;
  for (; i + 64 <= kScrambledSize; i += 64)
    _mm512_storeu_si512(p + i, Xor(Load512(p + i), Load512(t + i)));
  const __mmask64 tail = BytesMask(kScrambledSize - i);
  _mm512_mask_storeu_epi8(
      p + i, tail, Xor(_mm512_maskz_loadu_epi8(tail, p + i), _mm512_maskz_loadu_epi8(tail, t + i)));
}

bool Avx512Supported() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
         __builtin_cpu_supports("gfni") && __builtin_cpu_supports("vpclmulqdq") &&
         __builtin_cpu_supports("pclmul");
}

}  // namespace

const Kernels kAvx512Kernels = {"avx512",   Avx512Supported, EdcVpclmul,
                                EccPAvx512, EccQAvx512,      ScrambleAvx512};

}  // namespace kl::sector_codes

#endif  // __x86_64__
