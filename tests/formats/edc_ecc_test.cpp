/*
 * Holds the sector codes (EDC, P and Q parity, scrambler, sub-channel Q CRC) against slow
 * reference versions computed here bit by bit or byte by byte, so an error in the tested unit is
 * not mirrored in the expected value. The parameterized tests run once per kernel set through the
 * internal entry points that take a Kernels argument, and the plain tests after them use the
 * public functions. Sectors come from seeded random bytes or from fixture files in the folder
 * named by KL_FIXTURES, which must be set. Expected log lines are built from fault bits in the
 * order the checks write them. Throughout, a check returns true when it found an error.
 */
#include "formats/edc_ecc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "formats/calculations.h"
#include "formats/edc_ecc_internal.h"

namespace kl {
namespace sector_codes {

// Test names and failures show the path by name.
void PrintTo(const Kernels* kernels, std::ostream* os) {
  *os << kernels->name;
}

}  // namespace sector_codes

namespace {

using sector_codes::Kernels;
using Sector = std::array<uint8_t, kRawSectorSize>;

// ---- references taken straight from the definitions; they share nothing with the unit ----

// Carry-less product of the two EDC generator factors, reflected for lowest-bit-first use.
uint32_t ReflectedEdcGenerator() {
  // Both factors have degree 16, so the product reaches bit 32 and needs 64-bit arithmetic; b <<
  // 16 would lose its top bit in 32.
  const uint64_t a = (1u << 16) | (1u << 15) | (1u << 2) | 1u;  // x^16 + x^15 + x^2 + 1
  const uint64_t b = (1u << 16) | (1u << 2) | (1u << 1) | 1u;   // x^16 + x^2 + x + 1
  uint64_t product = 0;
  for (int i = 0; i < 17; ++i) {
    // Coefficients are added modulo 2, so partial products are combined with XOR and no carry
    // moves between powers.
    if ((a >> i) & 1) product ^= b << i;
  }
  uint32_t reflected = 0;  // x^32 is implied
  for (int i = 0; i < 32; ++i) {
    // Power i moves to bit 31 - i: the constant term of the product lands in bit 31. The loop
    // stops before bit 32, which a right-shifting register drops on its own.
    if ((product >> i) & 1) reflected |= 1u << (31 - i);
  }
  return reflected;
}

// The register starts at zero and is not inverted at the end, so passing an earlier result as crc
// continues the same calculation over the next bytes. It also means that a run of zero bytes has
// an EDC of zero.
uint32_t BitwiseEdc(const uint8_t* data, size_t size, uint32_t crc = 0) {
  const uint32_t generator = ReflectedEdcGenerator();
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ generator : crc >> 1;
  }
  return crc;
}

// CRC-16 x^16 + x^12 + x^5 + 1, message bits fed in most significant first, inverted.
uint16_t BitwiseCrc16(const uint8_t* data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      // The incoming bit is compared with the register's top bit before the shift, since the shift
      // pushes that top bit out. The generator is applied only when the two differ.
      const bool feedback = (((data[i] >> bit) & 1) != 0) != ((crc & 0x8000) != 0);
      crc = static_cast<uint16_t>(crc << 1);
      if (feedback) crc ^= 0x1021;
    }
  }
  return static_cast<uint16_t>(~crc);
}

// The scrambler's output bits s(n): the register preset to 0001h holds s(0..14), and the
// feedback x^15 + x + 1 gives s(n + 15) = s(n) + s(n + 1). Bytes take the bits lowest first.
std::vector<uint8_t> ScramblerSequence() {
  // 2340 bytes are the 2352 of a raw sector less the 12 sync bytes, which are not scrambled.
  std::vector<uint8_t> bits(2340 * 8);
  bits[0] = 1;
  // Starting from a single 1, bits 1 to 14 are zero and bit 15 is s(0) ^ s(1) = 1. Lowest bit
  // first, that makes byte 0 equal 01h and byte 1 equal 80h.
  for (size_t n = 15; n < bits.size(); ++n) bits[n] = bits[n - 15] ^ bits[n - 14];
  std::vector<uint8_t> bytes(2340);
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (int bit = 0; bit < 8; ++bit) bytes[i] |= static_cast<uint8_t>(bits[8 * i + bit] << bit);
  }
  return bytes;
}

// Multiplies as polynomials first and reduces afterwards, without tables. For example 80h times 2
// gives 100h, and XOR with 11Dh leaves 1Dh.
uint8_t GfMulReference(uint8_t a, uint8_t b) {  // x^8 + x^4 + x^3 + x^2 + 1
  unsigned product = 0;
  for (int i = 0; i < 8; ++i) {
    if ((b >> i) & 1) product ^= static_cast<unsigned>(a) << i;
  }
  // Reduction runs from the highest bit down because each XOR with the field polynomial can set
  // lower bits that then have to be reduced themselves.
  for (int i = 15; i >= 8; --i) {
    if ((product >> i) & 1) product ^= 0x11Du << (i - 8);
  }
  return static_cast<uint8_t>(product);
}

// ECMA-130's parity-check matrices: every code word v of length L (a P column of 26 bytes, a
// Q diagonal of 45) has sum(v_i) = 0 and sum(alpha^(L-1-i) v_i) = 0. data is the sector from
// byte 12.
bool CodeWordHolds(const std::vector<uint8_t>& word) {
  uint8_t s0 = 0;
  uint8_t s1 = 0;
  for (uint8_t v : word) {
    s0 ^= v;
    // The running sum is doubled before each byte is added, so the first byte ends up multiplied
    // by alpha^(L-1) and the last by 1. The order of bytes in the word therefore matters here,
    // though not for s0.
    s1 = static_cast<uint8_t>(GfMulReference(s1, 2) ^ v);  // Horner: alpha^(L-1-i)
  }
  return s0 == 0 && s1 == 0;
}

// The 2236 bytes from the header on form 26 rows of 86. Rows 24 and 25, from offset 2064, are the
// P parity itself, so a column read to its end is a complete code word.
bool PColumnsHold(const uint8_t* data) {
  for (int c = 0; c < 86; ++c) {
    std::vector<uint8_t> word;
    for (int i = 0; i < 26; ++i) word.push_back(data[c + 86 * i]);
    if (!CodeWordHolds(word)) return false;
  }
  return true;
}

// Q runs diagonally over the same 2236 bytes, P rows included, so Q has to be computed after P.
bool QDiagonalsHold(const uint8_t* data) {
  for (int d = 0; d < 52; ++d) {
    std::vector<uint8_t> word;
    // Even and odd d select the two interleaved byte planes. Each step of 88 goes one row down and
    // one byte pair to the right, wrapping at 2236: d = 3 starts at byte 87 and continues at 175.
    for (int n = 0; n < 43; ++n) word.push_back(data[(86 * (d / 2) + 88 * n) % 2236 + d % 2]);
    // The two parity bytes of a diagonal lie 52 apart, in two rows after the P parity.
    word.push_back(data[2236 + d]);
    word.push_back(data[2236 + 52 + d]);
    if (!CodeWordHolds(word)) return false;
  }
  return true;
}

// A missing variable or a short file is recorded as a failure without stopping the test, so the
// caller goes on with a sector that is wholly or partly zero. Later failures in the same test may
// just follow from that.
Sector ReadSectorFixture(const std::string& name) {
  Sector sector{};
  const char* dir = std::getenv("KL_FIXTURES");
  if (dir == nullptr) {
    ADD_FAILURE() << "KL_FIXTURES is not set";
    return sector;
  }
  std::ifstream in(std::string(dir) + "/sectors/" + name, std::ios::binary);
  in.read(reinterpret_cast<char*>(sector.data()), sector.size());
  EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(sector.size())) << name;
  return sector;
}

// Bytes 12 to 14 hold minute, second and frame in BCD, and address 0 lies at 00:02:00. A header of
// 00h 02h 16h thus gives 16.
int32_t HeaderLba(const Sector& s) {
  return MsfToLba(BcdToByte(s[12]), BcdToByte(s[13]), BcdToByte(s[14]));
}

// The standard fixes the output of mt19937 for a given seed, so a failing seed gives the same
// bytes on every platform.
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

std::string Line(std::string_view text, int32_t n) {
  return std::string(text) + std::to_string(n);
}

// The text constant brings its own leading space, so form M2F1 and sector 333000 yield "-M2F1 EDC
// error detected in sector offset 333000".
std::string FormLine(std::string_view form, std::string_view text, int32_t n) {
  return "-" + std::string(form) + Line(text, n);
}

// Each fault is its own bit, so the combination expected for a sector can be written with |.
enum Fault : unsigned {
  kSync = 1,
  kHeader = 2,
  kSubHeader = 4,
  kEdc = 8,
  kEccP = 16,
  kEccQ = 32,
};

// The lines a check writes for a set of faults, in the order the checks run.
std::vector<std::string> ExpectedLines(unsigned faults, std::string_view form, int32_t n) {
  // The form is used only in the EDC and ECC lines. With sync, header or subheader faults alone,
  // any form gives the same result.
  std::vector<std::string> lines;
  if (faults & kSync) lines.push_back(Line(kSyncErrorText, n));
  if (faults & kHeader) lines.push_back(Line(kHeaderErrorText, n));
  if (faults & kSubHeader) lines.push_back(Line(kSubHeaderErrorText, n));
  if (faults & kEdc) lines.push_back(FormLine(form, kEdcErrorText, n));
  if (faults & kEccP) lines.push_back(FormLine(form, kEccPErrorText, n));
  if (faults & kEccQ) lines.push_back(FormLine(form, kEccQErrorText, n));
  return lines;
}

// ---- every kernel set, against the same cases ----

class SectorCodesPath : public ::testing::TestWithParam<const Kernels*> {
 protected:
  // Skipping in SetUp keeps the test body from running, so instructions this CPU does not have are
  // never executed.
  void SetUp() override {
    if (!GetParam()->supported()) {
      GTEST_SKIP() << "this CPU lacks the instructions of the " << GetParam()->name << " path";
    }
  }
  const Kernels& Codes() const { return *GetParam(); }

  // The temporary vector lives until the end of the full expression, long enough for the encoder
  // to read through its pointer.
  Sector Mode1Sector(uint32_t seed, int32_t lba) const {
    Sector sector{};
    sector_codes::EncodeMode1Sector(Codes(), RandomBytes(kMode1UserSize, seed).data(), lba,
                                    sector.data());
    return sector;
  }
};

TEST_P(SectorCodesPath, EdcMatchesTheGeneratorBitByBit) {
  // Pins the reference to a literal first; otherwise an error in the generator would show up below
  // as a failure of the kernels.
  EXPECT_EQ(ReflectedEdcGenerator(), 0xD8018001u);
  const char* check = "123456789";
  EXPECT_EQ(sector_codes::ComputeEdc(Codes(), reinterpret_cast<const uint8_t*>(check), 9, 0),
            0x6EC2EDC4u);

  // 4200 bytes leave room for the largest size at the largest offset, 4096 + 13 = 4109.
  const std::vector<uint8_t> data = RandomBytes(4200, 1);
  // Besides lengths on and around block boundaries, the list holds the spans a sector's EDC
  // covers: 2064 for Mode 1, 2056 for Mode 2 Form 1 and 2332 for Form 2. Size 0 has to return crc
  // unchanged.
  for (size_t size : {0,   1,   3,   15,  16,  17,  63,  64,   65,   100,  191,  255, 256,
                      257, 319, 320, 447, 448, 511, 512, 1000, 2056, 2064, 2332, 4096}) {
    // The offsets move the start of the data so that unaligned input is covered too.
    for (size_t offset : {0, 1, 13}) {
      // A nonzero start value shows that a kernel continues from an earlier result instead of
      // always starting at zero.
      for (uint32_t crc : {0u, 0xA5C3F00Fu}) {
        EXPECT_EQ(sector_codes::ComputeEdc(Codes(), data.data() + offset, size, crc),
                  BitwiseEdc(data.data() + offset, size, crc))
            << "size " << size << " offset " << offset << " crc " << crc;
      }
    }
  }
}

TEST_P(SectorCodesPath, ScramblerXorsTheRegisterSequence) {
  const std::vector<uint8_t> sequence = ScramblerSequence();
  // These eight bytes check the reference sequence itself before the kernels are compared with it.
  const std::vector<uint8_t> first = {0x01, 0x80, 0x00, 0x60, 0x00, 0x28, 0x00, 0x1E};
  EXPECT_EQ(std::vector<uint8_t>(sequence.begin(), sequence.begin() + 8), first);

  for (uint32_t seed : {2u, 3u}) {
    const std::vector<uint8_t> original = RandomBytes(kRawSectorSize, seed);
    std::vector<uint8_t> sector = original;
    sector_codes::ScrambleSector(Codes(), sector.data());
    EXPECT_TRUE(std::equal(sector.begin(), sector.begin() + 12, original.begin()));
    bool sequenceApplied = true;
    for (int i = 12; i < kRawSectorSize; ++i) {
      sequenceApplied &= sector[i] == (original[i] ^ sequence[i - 12]);
    }
    EXPECT_TRUE(sequenceApplied);
    // Scrambling is an XOR with a fixed sequence, so a second pass has to restore the original.
    sector_codes::ScrambleSector(Codes(), sector.data());
    EXPECT_EQ(sector, original);
  }
}

TEST_P(SectorCodesPath, ParitiesSatisfyTheParityCheckMatrices) {
  for (uint32_t seed : {4u, 5u, 6u, 7u}) {
    std::vector<uint8_t> data = RandomBytes(2340, seed);
    // One round replaces the random bytes with FFh throughout, parity areas included.
    if (seed == 6) std::fill(data.begin(), data.end(), 0xFF);
    // Q alone over any bytes, P rows included as they are.
    sector_codes::ComputeEccQ(Codes(), data.data(), data.data() + 2236);
    EXPECT_TRUE(QDiagonalsHold(data.data())) << seed;
    // Writing P changes rows 24 and 25, which Q also covers, so the Q values computed just before
    // no longer fit until they are computed again.
    sector_codes::ComputeEccP(Codes(), data.data(), data.data() + 2064);
    EXPECT_TRUE(PColumnsHold(data.data())) << seed;
    EXPECT_FALSE(QDiagonalsHold(data.data())) << seed;  // P changed under Q
    EXPECT_FALSE(sector_codes::CheckEccP(Codes(), data.data()));
    EXPECT_TRUE(sector_codes::CheckEccQ(Codes(), data.data()));
    sector_codes::ComputeEccQ(Codes(), data.data(), data.data() + 2236);
    EXPECT_TRUE(QDiagonalsHold(data.data())) << seed;
    EXPECT_FALSE(sector_codes::CheckEccQ(Codes(), data.data()));
  }
}

TEST_P(SectorCodesPath, EncodersFillEveryField) {
  const std::vector<uint8_t> user = RandomBytes(kMode1UserSize, 8);
  Sector sector{};
  // Address 359849 is 79:59:74: (79 * 60 + 59) * 75 + 74 = 359999 frames, less the 150 before
  // address 0. All three header bytes therefore have to be written as BCD.
  sector_codes::EncodeMode1Sector(Codes(), user.data(), 359849, sector.data());
  EXPECT_FALSE(CheckSync(sector.data()));
  EXPECT_EQ(sector[12], 0x79);
  EXPECT_EQ(sector[13], 0x59);
  EXPECT_EQ(sector[14], 0x74);
  EXPECT_EQ(sector[15], 1);
  EXPECT_TRUE(std::equal(user.begin(), user.end(), sector.begin() + 16));
  const uint32_t edc = BitwiseEdc(sector.data(), 2064);
  // The EDC is stored lowest byte first. The last byte is widened to uint32_t before its shift,
  // since a value of 80h or more shifted by 24 would not fit a signed int.
  EXPECT_EQ(sector[2064] | sector[2065] << 8 | sector[2066] << 16 | uint32_t{sector[2067]} << 24,
            edc);
  // Mode 1 leaves eight zero bytes between the EDC and the P parity. The EDC stops before them,
  // but the parities cover them.
  EXPECT_TRUE(
      std::all_of(sector.begin() + 2068, sector.begin() + 2076, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(PColumnsHold(sector.data() + 12));
  EXPECT_TRUE(QDiagonalsHold(sector.data() + 12));

  // In place: the user data already at byte 16.
  Sector inPlace{};
  std::copy(user.begin(), user.end(), inPlace.begin() + 16);
  // Source and destination overlap here, so the encoder must not overwrite the user data while it
  // fills the fields around it.
  sector_codes::EncodeMode1Sector(Codes(), inPlace.data() + 16, 359849, inPlace.data());
  EXPECT_EQ(inPlace, sector);

  // Mode 2 Form 1: the parities see the header as zero.
  std::vector<uint8_t> mode2 = RandomBytes(kMode2SectorSize, 9);
  // Bytes 2 and 6 are the two copies of the submode. Setting both to 08h leaves bit 20h clear,
  // which makes this a Form 1 sector.
  mode2[2] = mode2[6] = 0x08;
  sector_codes::EncodeMode2Form1Sector(Codes(), mode2.data(), 0, sector.data());
  EXPECT_EQ(sector[13], 0x02);
  EXPECT_EQ(sector[15], 2);
  // The 2056 copied bytes are the 8 of the subheader and 2048 of user data; the rest of the input
  // is replaced by the computed EDC and parities.
  EXPECT_TRUE(std::equal(mode2.begin(), mode2.begin() + 2056, sector.begin() + 16));
  Sector zeroHeader = sector;
  std::fill(zeroHeader.begin() + 12, zeroHeader.begin() + 16, 0);
  EXPECT_TRUE(PColumnsHold(zeroHeader.data() + 12));
  EXPECT_TRUE(QDiagonalsHold(zeroHeader.data() + 12));
  // With the real header back in place the columns through its nonzero bytes no longer add up,
  // which shows that the parities were not computed over it.
  EXPECT_FALSE(PColumnsHold(sector.data() + 12));
}

// first and last are both inclusive, and faults is a combination of Fault bits, 0 where a change
// goes unnoticed.
struct ChangeCase {
  const char* name;
  int first;
  int last;
  unsigned faults;
};

// Changes every byte of the sector in turn and compares the lines of the check with the
// faults expected for that byte's range.
void ExpectEveryByteChangeFails(const Kernels& codes, const Sector& sector, bool mode1,
                                std::string_view form, const std::vector<ChangeCase>& ranges) {
  constexpr int32_t kNumber = 4711;
  int covered = 0;
  for (const ChangeCase& range : ranges) covered += range.last - range.first + 1;
  // The range lengths must add up to 2352, so a mistyped table stops here. For Mode 1 that is 12 +
  // 3 + 1 + 2048 + 4 + 8 + 172 + 104.
  ASSERT_EQ(covered, kRawSectorSize);
  int mismatches = 0;
  for (const ChangeCase& range : ranges) {
    const std::vector<std::string> expected = ExpectedLines(range.faults, form, kNumber);
    for (int i = range.first; i <= range.last; ++i) {
      // Flips the lowest bit, the highest bit and then all bits of the byte.
      for (uint8_t flip : {0x01, 0x80, 0xFF}) {
        // Each change starts from a fresh copy of the good sector, so faults do not add up.
        Sector changed = sector;
        changed[i] ^= flip;
        std::vector<std::string> log;
        const bool failed =
            mode1 ? sector_codes::CheckMode1Sector(codes, changed.data(), kNumber, log)
                  : sector_codes::CheckMode2Sector(codes, changed.data(), kNumber, log);
        // The return value must be true exactly when lines are expected. The counter rises only on
        // a mismatch, and just the first five are printed, so a broken kernel does not flood the
        // output with thousands of failures.
        if ((log != expected || failed != !expected.empty()) && ++mismatches <= 5) {
          ADD_FAILURE() << range.name << ": byte " << i << " ^ " << int{flip} << " gave "
                        << log.size() << " lines, expected " << expected.size();
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_P(SectorCodesPath, EveryChangedByteFailsExactlyItsChecks) {
  const Sector mode1 = Mode1Sector(10, 1234);
  std::vector<std::string> log;
  ASSERT_FALSE(sector_codes::CheckMode1Sector(Codes(), mode1.data(), 0, log));
  // The Mode 1 EDC begins at byte 0, so a damaged sync also breaks it, while the parities begin at
  // byte 12 and do not notice. A changed P byte fails Q as well because Q covers P; a changed Q
  // byte fails only Q.
  ExpectEveryByteChangeFails(Codes(), mode1, true, "M1",
                             {{"sync", 0, 11, kSync | kEdc},
                              {"address", 12, 14, kEdc | kEccP | kEccQ},
                              {"mode", 15, 15, kHeader | kEdc | kEccP | kEccQ},
                              {"user data", 16, 2063, kEdc | kEccP | kEccQ},
                              {"EDC", 2064, 2067, kEdc | kEccP | kEccQ},
                              {"zero bytes", 2068, 2075, kEccP | kEccQ},
                              {"P parity", 2076, 2247, kEccP | kEccQ},
                              {"Q parity", 2248, 2351, kEccQ}});

  // In Mode 2 Form 1 the EDC begins at the subheader and the parities take the header as zero, so
  // a changed address goes unreported. A changed subheader byte makes the two copies differ, which
  // ends the check before the codes are looked at.
  ExpectEveryByteChangeFails(Codes(), ReadSectorFixture("m2f1_pvd.bin"), false, "M2F1",
                             {{"sync", 0, 11, kSync},
                              {"address", 12, 14, 0},
                              {"mode", 15, 15, kHeader},
                              {"subheader", 16, 23, kSubHeader},
                              {"user data", 24, 2071, kEdc | kEccP | kEccQ},
                              {"EDC", 2072, 2075, kEdc | kEccP | kEccQ},
                              {"P parity", 2076, 2247, kEccP | kEccQ},
                              {"Q parity", 2248, 2351, kEccQ}});

  // Form 2 carries no P or Q parity and its EDC is not part of the check, so changes after the
  // subheader produce no line.
  ExpectEveryByteChangeFails(Codes(), ReadSectorFixture("m2f2_mpeg.bin"), false, "M2F2",
                             {{"sync", 0, 11, kSync},
                              {"address", 12, 14, 0},
                              {"mode", 15, 15, kHeader},
                              {"subheader", 16, 23, kSubHeader},
                              {"user data and EDC", 24, 2351, 0}});
}

// Sectors mastered by vcdimager: they pass, and encoding their 2336 bytes again at their
// address gives them back byte for byte.
TEST_P(SectorCodesPath, IndependentlyMasteredSectorsPassAndEncodeAgain) {
  const Sector form1 = ReadSectorFixture("m2f1_pvd.bin");
  const Sector form2 = ReadSectorFixture("m2f2_mpeg.bin");
  EXPECT_EQ(HeaderLba(form1), 16);
  for (const Sector* fixture : {&form1, &form2}) {
    std::vector<std::string> log;
    EXPECT_FALSE(sector_codes::CheckMode2Sector(Codes(), fixture->data(), 0, log));
    EXPECT_TRUE(log.empty());
  }
  // The sector check passes over a Form 2 EDC, so it is checked separately here to show that the
  // fixture's value is right.
  EXPECT_FALSE(sector_codes::CheckEdc(Codes(), form2.data(), CheckForm::kM2F2));

  Sector encoded{};
  sector_codes::EncodeMode2Form1Sector(Codes(), form1.data() + 16, HeaderLba(form1),
                                       encoded.data());
  EXPECT_EQ(encoded, form1);
  // The buffer still holds the Form 1 sector, so the comparison also shows that the Form 2 encoder
  // overwrites every byte that differs.
  sector_codes::EncodeMode2Form2Sector(Codes(), form2.data() + 16, HeaderLba(form2),
                                       encoded.data());
  EXPECT_EQ(encoded, form2);
}

// Sets this CPU cannot run are listed too and appear as skipped tests.
std::vector<const Kernels*> AllPaths() {
  const auto all = sector_codes::AllKernels();
  return {all.begin(), all.end()};
}

INSTANTIATE_TEST_SUITE_P(Paths, SectorCodesPath, ::testing::ValuesIn(AllPaths()),
                         [](const ::testing::TestParamInfo<const Kernels*>& info) {
                           // GoogleTest builds test names from this, so kernel names must be
                           // unique and consist of letters, digits and underscores.
                           return std::string(info.param->name);
                         });

// ---- the public operations (fastest path) ----

TEST(SectorChecks, ZeroSectorFailsOnlySyncAndHeader) {
  // With a zero start value and no inversion, the EDC of zeros is zero, and so are the parities.
  // An all-zero sector therefore satisfies every code and fails only on its sync pattern and mode
  // byte.
  const Sector zero{};
  std::vector<std::string> log;
  EXPECT_TRUE(CheckMode1Sector(zero.data(), 5, log));
  EXPECT_EQ(log, ExpectedLines(kSync | kHeader, "M1", 5));
  log.clear();
  EXPECT_TRUE(CheckMode2Sector(zero.data(), 6, log));
  EXPECT_EQ(log, ExpectedLines(kSync | kHeader, "M2F1", 6));
  for (const CheckForm form : {CheckForm::kM1, CheckForm::kM2F1, CheckForm::kM2F2}) {
    EXPECT_FALSE(CheckEdc(zero.data(), form)) << CheckFormText(form);
  }
  EXPECT_FALSE(CheckEccP(zero.data() + 12));
  EXPECT_FALSE(CheckEccQ(zero.data() + 12));
}

TEST(SectorChecks, Mode2Form1PassesWithDamagedAddress) {
  Sector sector = ReadSectorFixture("m2f1_pvd.bin");
  // The middle byte is not even valid BCD; the check does not look at the address at all.
  sector[12] = 0x99;
  sector[13] = 0xA7;
  sector[14] = 0x3C;
  std::vector<std::string> log;
  EXPECT_FALSE(CheckMode2Sector(sector.data(), 0, log));
  EXPECT_TRUE(log.empty());
}

// Sync and header faults are reported and the check goes on, but without two equal subheader
// copies it stops, so the damaged user data adds no lines.
TEST(SectorChecks, SubHeaderFaultEndsTheCheck) {
  Sector sector = ReadSectorFixture("m2f1_pvd.bin");
  sector[3] = 0x00;     // sync
  sector[15] = 0x01;    // mode
  sector[21] ^= 0x04;   // second subheader copy
  sector[500] ^= 0x10;  // user data: would fail EDC, P and Q
  std::vector<std::string> log;
  EXPECT_TRUE(CheckMode2Sector(sector.data(), 77, log));
  EXPECT_EQ(log, ExpectedLines(kSync | kHeader | kSubHeader, "M2F1", 77));
}

TEST(SectorChecks, Mode2Form2IgnoresItsEdc) {
  Sector sector = ReadSectorFixture("m2f2_mpeg.bin");
  // Byte 2350 lies within the EDC field at 2348 to 2351, so CheckEdc notices the change although
  // the sector check does not.
  sector[2350] ^= 0x01;
  std::vector<std::string> log;
  EXPECT_FALSE(CheckMode2Sector(sector.data(), 0, log));
  EXPECT_TRUE(CheckEdc(sector.data(), CheckForm::kM2F2));
}

TEST(SectorChecks, ChecksAppendAndLeaveTheSectorAlone) {
  Sector sector = ReadSectorFixture("m2f1_pvd.bin");
  sector[100] ^= 0x01;
  const Sector before = sector;
  std::vector<std::string> log = {"earlier line"};
  EXPECT_TRUE(CheckMode2Sector(sector.data(), 333000, log));
  EXPECT_EQ(sector, before);
  std::vector<std::string> expected = {"earlier line"};
  for (const std::string& line : ExpectedLines(kEdc | kEccP | kEccQ, "M2F1", 333000)) {
    expected.push_back(line);
  }
  EXPECT_EQ(log, expected);
  // ExpectedLines uses the same text constants as the checks, so one line is spelled out to pin
  // the actual wording.
  EXPECT_EQ(log[1], "-M2F1 EDC error detected in sector offset 333000");

  // A Mode 2 sector checked as Mode 1: the header and, since its layout differs, the codes.
  log.clear();
  sector = ReadSectorFixture("m2f1_pvd.bin");
  EXPECT_TRUE(CheckMode1Sector(sector.data(), 2, log));
  EXPECT_EQ(log, ExpectedLines(kHeader | kEdc | kEccP | kEccQ, "M1", 2));
}

TEST(SectorChecks, HeaderSubHeaderAndForms) {
  const uint8_t mode1[4] = {0x00, 0x02, 0x00, 0x01};
  const uint8_t mode2[4] = {0x00, 0x02, 0x00, 0x02};
  EXPECT_FALSE(CheckHeaderMode(mode1, CheckForm::kM1));
  EXPECT_TRUE(CheckHeaderMode(mode1, CheckForm::kM2));
  EXPECT_FALSE(CheckHeaderMode(mode2, CheckForm::kM2));
  EXPECT_TRUE(CheckHeaderMode(mode2, CheckForm::kM1));
  // Only kM1 and kM2 are compared with the mode byte; for kM2F1 no error is returned, even though
  // this header says Mode 1.
  EXPECT_FALSE(CheckHeaderMode(mode1, CheckForm::kM2F1));

  CheckForm form = CheckForm::kM1;
  // The third byte is the submode: 62h has bit 20h set, which means Form 2.
  const uint8_t form2[8] = {0x01, 0x01, 0x62, 0x0F, 0x01, 0x01, 0x62, 0x0F};
  EXPECT_FALSE(CheckSubHeader(form2, form));
  EXPECT_EQ(form, CheckForm::kM2F2);
  // The copies disagree in the form bit itself, 08h against 28h. The form is still set although
  // the check fails.
  const uint8_t differing[8] = {0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x28, 0x00};
  EXPECT_TRUE(CheckSubHeader(differing, form));
  EXPECT_EQ(form, CheckForm::kM2F1);  // the first copy decides

  Sector sector{};  // wrong EDC for every layout, but no layout named
  // These are the first EDC bytes of Mode 1, Form 1 and Form 2. kM2 names no form, so there is no
  // field to compare and no error.
  sector[2064] = sector[2072] = sector[2348] = 1;
  EXPECT_FALSE(CheckEdc(sector.data(), CheckForm::kM2));
  EXPECT_TRUE(CheckEdc(sector.data(), CheckForm::kM1));
}

TEST(SectorEncoders, Mode2ChoosesTheFormFromTheSubmode) {
  for (const char* name : {"m2f1_pvd.bin", "m2f2_mpeg.bin"}) {
    const Sector fixture = ReadSectorFixture(name);
    Sector encoded{};
    EncodeMode2Sector(fixture.data() + 16, HeaderLba(fixture), encoded.data());
    EXPECT_EQ(encoded, fixture) << name;
    Sector inPlace = fixture;  // only the subheader and data left, at byte 16
    std::fill(inPlace.begin(), inPlace.begin() + 16, 0);
    // Clears what the encoder has to produce after the data: from 2348 in Form 2, where only the
    // EDC follows, and from 2072 in Form 1, where EDC and parities follow. Byte 18 is the submode.
    std::fill(inPlace.begin() + ((fixture[18] & 0x20) ? 2348 : 2072), inPlace.end(), 0);
    EncodeMode2Sector(inPlace.data() + 16, HeaderLba(fixture), inPlace.data());
    EXPECT_EQ(inPlace, fixture) << name;
  }
}

TEST(SectorEncoders, Mode1AtDiscStart) {
  Sector sector{};
  const std::vector<uint8_t> user = RandomBytes(kMode1UserSize, 11);
  EncodeMode1Sector(user.data(), 0, sector.data());
  // Address 0 is written as 00:02:00, since 150 frames, two seconds, come before it.
  EXPECT_EQ(sector[12], 0x00);
  EXPECT_EQ(sector[13], 0x02);
  EXPECT_EQ(sector[14], 0x00);
  std::vector<std::string> log;
  EXPECT_FALSE(CheckMode1Sector(sector.data(), 0, log));
  sector[100] ^= 0x01;
  EXPECT_TRUE(CheckMode1Sector(sector.data(), 0, log));
  EXPECT_EQ(log, ExpectedLines(kEdc | kEccP | kEccQ, "M1", 0));
}

TEST(SubQCrc, MatchesTheBitwiseCrcAndStoresBigEndian) {
  const char* check = "123456789";
  EXPECT_EQ(SubQCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0xCE3C);  // ~31C3h
  EXPECT_EQ(BitwiseCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0xCE3C);
  for (uint32_t seed : {12u, 13u, 14u}) {
    std::vector<uint8_t> q = RandomBytes(12, seed);
    // Without a length the CRC covers 10 bytes, the part of the 12-byte Q block before its stored
    // CRC.
    EXPECT_EQ(SubQCrc16(q.data()), BitwiseCrc16(q.data(), 10));
    StoreSubQCrc16(q.data());
    // The CRC goes into bytes 10 and 11, high byte first. The bytes it covers stay as they were,
    // so it can be computed again for the comparison.
    EXPECT_EQ(q[10] << 8 | q[11], BitwiseCrc16(q.data(), 10));
  }
}

}  // namespace
}  // namespace kl
