// Inside the sector codes: the tables (all computed by the compiler, so nothing is built at run
// time and every thread sees them complete), the kernels of each instruction set, and the
// operations bound to one kernel set so that tests and benchmarks can run every path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/edc_ecc.h"

namespace kl::sector_codes {

// P and Q cover the sector from its header on, seen as rows of 43 16-bit words: 24 rows of
// header and data for P, those and the two P rows for Q.
inline constexpr int kHeaderOffset = 12;
inline constexpr int kRowSize = 86;
inline constexpr int kPRows = 24;
inline constexpr int kQRows = 26;
inline constexpr int kQLength = 43;                      // data words on one Q diagonal
inline constexpr int kQDiagonals = 52;                   // 26 word diagonals, two bytes each
inline constexpr int kEccPDataSize = kPRows * kRowSize;  // 2064
inline constexpr int kEccQDataSize = kQRows * kRowSize;  // 2236
inline constexpr int kEccPSize = 2 * kRowSize;           // 172
inline constexpr int kEccQSize = 2 * kQDiagonals;        // 104
inline constexpr int kScrambledSize = 2340;              // everything after the sync

// ---- GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1, generator 02h ----

// Shift-and-add multiply; reduction is the low byte of the field polynomial.
constexpr uint8_t GfMulBitwise(uint8_t a, uint8_t b, uint8_t reduction = 0x1D) {
  uint8_t product = 0;
  while (b != 0) {
    if (b & 1) product = static_cast<uint8_t>(product ^ a);
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? reduction : 0));
    b = static_cast<uint8_t>(b >> 1);
  }
  return product;
}

struct GaloisField {
  std::array<uint8_t, 255> exp{};
  std::array<uint8_t, 256> log{};
};

constexpr GaloisField MakeGaloisField() {
  GaloisField gf;
  uint8_t v = 1;
  for (int i = 0; i < 255; ++i) {
    gf.exp[i] = v;
    gf.log[v] = static_cast<uint8_t>(i);
    v = GfMulBitwise(v, 2);
  }
  return gf;
}

inline constexpr GaloisField kGf = MakeGaloisField();

// alpha^e for any integer e.
constexpr uint8_t GfPow(int e) {
  return kGf.exp[((e % 255) + 255) % 255];
}
// v * alpha^e.
constexpr uint8_t GfMulPow(uint8_t v, int e) {
  return v == 0 ? 0 : kGf.exp[(kGf.log[v] + ((e % 255) + 255)) % 255];
}
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  return b == 0 ? 0 : GfMulPow(a, kGf.log[b]);
}
constexpr uint8_t GfDiv(uint8_t a, uint8_t b) {
  return GfMulPow(a, 255 - kGf.log[b]);
}

// A P column is an RS(26,24) code word and a Q diagonal an RS(45,43) one; with L data symbols
// v0..v(L-1) and the parity symbols vL, v(L+1), the checks are sum(v_i) = 0 and
// sum(alpha^(L+1-i) v_i) = 0. Writing s0 = sum of the data symbols and s1 = sum of
// alpha^(L+1-i) v_i over them: vL = (s0 + s1) / (1 + alpha), v(L+1) = s0 + vL.
// The kernels compute s0 and s1 (s1 as alpha^2 times a Horner sum); the table-driven method
// uses per-symbol weights whose logarithms are these tables.
template <int kLength>
constexpr std::array<std::array<uint8_t, kLength>, 2> MakeParityCoefficients() {
  std::array<std::array<uint8_t, kLength>, 2> logs{};
  for (int i = 0; i < kLength; ++i) {
    const uint8_t w0 = GfDiv(static_cast<uint8_t>(1 ^ GfPow(kLength + 1 - i)), 3);
    const uint8_t w1 = static_cast<uint8_t>(1 ^ w0);
    logs[0][i] = kGf.log[w0];
    logs[1][i] = kGf.log[w1];
  }
  return logs;
}

inline constexpr auto kEccPCoefficients = MakeParityCoefficients<kPRows>();
inline constexpr auto kEccQCoefficients = MakeParityCoefficients<kQLength>();

// First parity byte from s0 and s1: (s0 + s1) / (1 + alpha).
constexpr uint8_t ParityFromSums(uint8_t s0, uint8_t s1) {
  return GfDiv(static_cast<uint8_t>(s0 ^ s1), 3);
}

// ---- EDC: CRC-32, polynomial (x^16+x^15+x^2+1)(x^16+x^2+x+1), bits lowest first ----

inline constexpr uint32_t kEdcPolynomial = 0xD8018001;  // reflected

// Slicing tables: [0] is the byte-wise table; [k][v] is the register after v and k zero bytes.
constexpr std::array<std::array<uint32_t, 256>, 16> MakeEdcTables() {
  std::array<std::array<uint32_t, 256>, 16> tables{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t crc = v;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? kEdcPolynomial : 0);
    tables[0][v] = crc;
  }
  for (int k = 1; k < 16; ++k) {
    for (int v = 0; v < 256; ++v) {
      const uint32_t prev = tables[k - 1][v];
      tables[k][v] = (prev >> 8) ^ tables[0][prev & 0xFF];
    }
  }
  return tables;
}

inline constexpr auto kEdcTables = MakeEdcTables();

constexpr uint32_t Reflect32(uint32_t v) {
  uint32_t r = 0;
  for (int i = 0; i < 32; ++i) r |= ((v >> i) & 1u) << (31 - i);
  return r;
}

// x^power mod the EDC polynomial, in the usual bit order (bit i = x^i).
constexpr uint32_t EdcXPowMod(int power) {
  const uint64_t polynomial = (uint64_t{1} << 32) | Reflect32(kEdcPolynomial);
  uint64_t r = 1;
  for (int i = 0; i < power; ++i) {
    r <<= 1;
    if (r & (uint64_t{1} << 32)) r ^= polynomial;
  }
  return static_cast<uint32_t>(r);
}

// Carry-less folding works on the reflected register: a 64-bit operand's bit j stands for
// x^(63-j), and the product of two such operands, read as 128 bits, carries one extra factor x.
// Folding a 128-bit block forward by `distance` bits multiplies its first (low) half by
// x^(distance+64) and its second half by x^distance; the constants are one power lower to
// absorb that factor. Low qword: the first half's constant; high qword: the second half's.
struct EdcFold {
  uint64_t low;
  uint64_t high;
};

constexpr uint64_t EdcFoldConstant(int power) {
  return uint64_t{Reflect32(EdcXPowMod(power))} << 32;
}

// A variable template, so that the constants are computed by the compiler, never per call.
template <int kDistance>
inline constexpr EdcFold kEdcFold = {EdcFoldConstant(kDistance + 63),
                                     EdcFoldConstant(kDistance - 1)};

// Reducing the 128-bit folding state to the register, with no table: the state, read as 16
// message bytes, is folded to 64 bits (its first half times x^96), to 32 bits (times x^64), and
// the rest comes from a Barrett reduction by the polynomial and floor(x^64 / polynomial). All
// four are reflected as 33-bit values, the fold constants one power lower for the extra x.
struct EdcReduction {
  uint64_t fold96;
  uint64_t fold64;
  uint64_t polynomial;
  uint64_t quotient;
};

// floor(x^64 / polynomial), in the usual bit order: 33 bits.
constexpr uint64_t EdcX64Quotient() {
  const uint64_t polynomial = (uint64_t{1} << 32) | Reflect32(kEdcPolynomial);
  uint64_t remainder = 0;
  uint64_t quotient = 0;
  for (int degree = 64; degree >= 0; --degree) {
    remainder = (remainder << 1) | (degree == 64 ? 1 : 0);
    quotient <<= 1;
    if (remainder >> 32) {
      remainder ^= polynomial;
      quotient |= 1;
    }
  }
  return quotient;
}

constexpr uint64_t Reflect33(uint64_t v) {
  return (uint64_t{Reflect32(static_cast<uint32_t>(v))} << 1) | ((v >> 32) & 1);
}

inline constexpr EdcReduction kEdcReduction = {
    uint64_t{Reflect32(EdcXPowMod(96))} << 1, uint64_t{Reflect32(EdcXPowMod(64))} << 1,
    (uint64_t{kEdcPolynomial} << 1) | 1, Reflect33(EdcX64Quotient())};

// ---- scrambler: 15-bit register, x^15 + x + 1, preset 0001h, lowest bit first ----

constexpr std::array<uint8_t, kScrambledSize> MakeScrambleTable() {
  std::array<uint8_t, kScrambledSize> table{};
  uint32_t reg = 1;
  for (int i = 0; i < kScrambledSize; ++i) {
    uint32_t byte = 0;
    for (int bit = 0; bit < 8; ++bit) {
      byte |= (reg & 1u) << bit;
      const uint32_t feedback = (reg ^ (reg >> 1)) & 1u;
      reg = (reg >> 1) | (feedback << 14);
    }
    table[i] = static_cast<uint8_t>(byte);
  }
  return table;
}

inline constexpr auto kScrambleTable = MakeScrambleTable();

// ---- kernels ----

// The heavy parts of the codes, one set per instruction set. All of them give the same bytes.
struct Kernels {
  std::string_view name;
  bool (*supported)();  // does this CPU run the set?
  uint32_t (*edc)(const uint8_t* data, size_t size, uint32_t crc);
  // data: the sector from byte 12 (2064 bytes read); parity: 172 bytes out.
  void (*eccP)(const uint8_t* data, uint8_t* parity);
  // data: the sector from byte 12 (2236 bytes read); parity: 104 bytes out.
  void (*eccQ)(const uint8_t* data, uint8_t* parity);
  void (*scramble)(uint8_t* sector);
};

extern const Kernels kPortableKernels;
#if defined(__x86_64__)
extern const Kernels kAvx2Kernels;
extern const Kernels kAvx512Kernels;
#endif

// Every kernel set compiled in, the portable one first; some may not run on this CPU.
std::span<const Kernels* const> AllKernels();
// The fastest set this CPU runs.
const Kernels& BestKernels();

// Slicing-by-16 EDC, the portable kernel; the vector kernels finish their tails with it.
uint32_t EdcSlicing(const uint8_t* data, size_t size, uint32_t crc);

// The operations of the public header, bound to one kernel set.
uint32_t ComputeEdc(const Kernels& kernels, const uint8_t* data, size_t size, uint32_t crc);
bool CheckEdc(const Kernels& kernels, const uint8_t* sector, CheckForm form);
void ComputeEccP(const Kernels& kernels, const uint8_t* data, uint8_t* parity);
bool CheckEccP(const Kernels& kernels, const uint8_t* data);
void ComputeEccQ(const Kernels& kernels, const uint8_t* data, uint8_t* parity);
bool CheckEccQ(const Kernels& kernels, const uint8_t* data);
void ScrambleSector(const Kernels& kernels, uint8_t* sector);
bool CheckMode1Sector(const Kernels& kernels, const uint8_t* sector, int32_t sectorNumber,
                      std::vector<std::string>& log);
bool CheckMode2Sector(const Kernels& kernels, const uint8_t* sector, int32_t sectorNumber,
                      std::vector<std::string>& log);
void EncodeMode1Sector(const Kernels& kernels, const uint8_t* userData, int32_t lba,
                       uint8_t* sector);
void EncodeMode2Form1Sector(const Kernels& kernels, const uint8_t* mode2Data, int32_t lba,
                            uint8_t* sector);
void EncodeMode2Form2Sector(const Kernels& kernels, const uint8_t* mode2Data, int32_t lba,
                            uint8_t* sector);

}  // namespace kl::sector_codes
