/*
 * Computes, checks and writes the codes that protect raw 2352-byte CD sectors: the EDC checksum,
 * the P and Q parities and the scrambling, and also the CRC of Q subchannel data. The functions in
 * sector_codes take a Kernels set of function pointers; their namesakes outside it pick a set with
 * BestKernels and hand it on. Encoding must go from data to EDC to P to Q, because P covers the
 * EDC and Q covers P. The checks recompute each code from the stored bytes and return true when
 * something is wrong, not when the sector is good.
 */
#include "formats/edc_ecc.h"

#include <cstring>
#include <iterator>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/edc_ecc_internal.h"
#include "formats/enum_texts.h"

namespace kl {
namespace sector_codes {

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Offsets within the raw sector.
constexpr int kSubHeaderOffset = 16;
// P takes the 172 bytes from here to 2248, where Q begins; Q's 104 bytes run to the end of the
// sector at 2352.
constexpr int kEccPOffset = 2076;
constexpr int kEccQOffset = 2248;
constexpr int kMode1EdcOffset = 2064;
// The four EDC bytes end at 2076, right where P starts, so Form 1 has no zero bytes between them
// as Mode 1 does.
constexpr int kForm1EdcOffset = 2072;
constexpr int kForm2EdcOffset = 2348;
constexpr int kMode1ZeroSize = 8;
// Tested in the third subheader byte: set means Form 2, clear means Form 1.
constexpr uint8_t kForm2Flag = 0x20;

// The kernels below work on words of eight independent byte lanes, so a word's byte order never
// shows; a plain copy in the host's order lets the compiler widen the scrambler's loop to vector
// registers, which assembling the word byte by byte prevents.
uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store64(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, sizeof v);
}

// Eight field elements at once: each byte times alpha.
uint64_t Mul2Swar(uint64_t v) {
  // Takes the top bit of each byte as 0 or 1 before the shift drops it. Multiplying by 0x1D then
  // puts the reduction into just those bytes, and nothing spills into a neighbour: a byte 0x40
  // becomes 0x80, and 0x80 becomes 0x1D.
  const uint64_t carries = (v >> 7) & 0x0101010101010101u;
  return ((v & 0x7F7F7F7F7F7F7F7Fu) << 1) ^ (carries * 0x1D);
}

constexpr std::array<uint8_t, 256> MakeParityTable() {
  std::array<uint8_t, 256> table{};
  // The first parity byte depends on the two sums only through their XOR, so (v, 0) stands for
  // every pair whose XOR is v.
  for (int v = 0; v < 256; ++v) table[v] = ParityFromSums(static_cast<uint8_t>(v), 0);
  return table;
}

// First parity byte indexed by s0 ^ s1.
constexpr auto kParityFromSums = MakeParityTable();

// ---- portable kernels ----

// Each column chunk of eight bytes runs down the 24 rows: h gathers the Horner sum, s the
// plain one. The last chunk overlaps the one before so that all 86 columns are covered.
void EccPPortable(const uint8_t* data, uint8_t* parity) {
  // The last start is 78 because 78 + 8 = 86; a chunk at 80 would read and write past the row.
  // Columns 78 and 79 are computed twice with the same result.
  constexpr int kChunkStarts[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 78};
  uint8_t s0[kRowSize];
  uint8_t s1[kRowSize];
  for (int start : kChunkStarts) {
    uint64_t h = 0;
    uint64_t s = 0;
    for (int r = 0; r < kPRows; ++r) {
      const uint64_t x = Load64(data + r * kRowSize + start);
      h = Mul2Swar(h) ^ x;
      s ^= x;
    }
    // After the loop row 23 has weight 1 and row 0 alpha^23. Two more doublings leave room for the
    // two parity rows, whose weights are alpha and 1, so the data rows count from alpha^25 down to
    // alpha^2.
    Store64(s1 + start, Mul2Swar(Mul2Swar(h)));
    Store64(s0 + start, s);
  }
  for (int c = 0; c < kRowSize; ++c) {
    // Both sums must come to zero once the parity is included: p0 ^ p1 = s0 and alpha * p0 ^ p1 =
    // s1. Adding the two leaves only p0, which the table gives for s0 ^ s1; p1 is then p0 ^ s0.
    const uint8_t p0 = kParityFromSums[s0[c] ^ s1[c]];
    parity[c] = p0;
    parity[kRowSize + c] = static_cast<uint8_t>(p0 ^ s0[c]);
  }
}

// Diagonal j of Q takes word n (0..42) of row (j + n) mod 26, with weight alpha^(44-n) in the
// second syndrome. Counting its rows without wrapping round, u = j + n (0..67), diagonal j
// meets word u - j of row u mod 26: so for each u the words u-25..u of that row, read
// backwards, are one word of every diagonal. Reading them forwards instead puts diagonal j at
// word 25 - j. A Horner sum over u gives word n the weight alpha^(67-u), alpha^(j-23) off the
// one wanted, made up per diagonal at the end. Rows are copied between zero words so that
// every 26-word window can be read whole.
void EccQPortable(const uint8_t* data, uint8_t* parity) {
  constexpr int kPad = 2 * (kQRows - 1);               // 25 zero words before and after a row
  constexpr int kLanes = 7;                            // 64-bit lanes covering the 26 words
  constexpr int kPaddedRow = 2 * kPad + kRowSize + 8;  // room for the last window's 56 bytes
  constexpr int kUnwrappedRows = kQRows + kQLength - 1;
  uint8_t padded[kQRows][kPaddedRow];
  for (int r = 0; r < kQRows; ++r) {
    std::memset(padded[r], 0, kPad);
    std::memcpy(padded[r] + kPad, data + r * kRowSize, kRowSize);
    std::memset(padded[r] + kPad + kRowSize, 0, kPaddedRow - kPad - kRowSize);
  }
  uint64_t h[kLanes] = {};
  uint64_t s[kLanes] = {};
  int r = 0;
  for (int u = 0; u < kUnwrappedRows; ++u) {
    // The last step, u = 67, uses row 67 mod 26 = 15 and starts at byte 134, which is word 42 of
    // that row, followed by zeros. Its 56 bytes end at 190, within the 194 of a padded row.
    const uint8_t* window = padded[r] + 2 * u;  // word u - 25 of row u mod 26
    for (int i = 0; i < kLanes; ++i) {
      const uint64_t x = Load64(window + 8 * i);
      h[i] = Mul2Swar(h[i]) ^ x;
      s[i] ^= x;
    }
    if (++r == kQRows) r = 0;
  }
  uint8_t horner[8 * kLanes];
  uint8_t sums[8 * kLanes];
  for (int i = 0; i < kLanes; ++i) {
    Store64(horner + 8 * i, h[i]);
    Store64(sums + 8 * i, s[i]);
  }
  for (int j = 0; j < kQRows; ++j) {
    for (int b = 0; b < 2; ++b) {
      // Diagonal 0 sits at bytes 50 and 51, diagonal 25 at bytes 0 and 1. The last four of the 56
      // gathered bytes belong to no diagonal and are ignored. The two bytes of a word are separate
      // codes, told apart by b.
      const int at = 2 * (kQRows - 1 - j) + b;
      // The exponent runs from -23 to 2, so GfMulPow has to accept negative powers.
      const uint8_t q0 = kParityFromSums[sums[at] ^ GfMulPow(horner[at], j - 23)];
      parity[2 * j + b] = q0;
      parity[kQDiagonals + 2 * j + b] = static_cast<uint8_t>(q0 ^ sums[at]);
    }
  }
}

// XORs everything from the header on with a fixed table and leaves the sync pattern alone. Running
// it a second time restores the sector, so the same call scrambles and descrambles.
void ScramblePortable(uint8_t* sector) {
  uint8_t* p = sector + kHeaderOffset;
  const uint8_t* t = kScrambleTable.data();
  int i = 0;
  for (; i + 8 <= kScrambledSize; i += 8) Store64(p + i, Load64(p + i) ^ Load64(t + i));
  for (; i < kScrambledSize; ++i) p[i] ^= t[i];
}

bool AlwaysSupported() {
  return true;
}

// The parities of Mode 2 Form 1 are those of the sector with its four header bytes zero; the
// parities are linear, so taking the header's own share back out gives the same bytes without
// copying the sector.
void RemoveHeaderFromEccP(const uint8_t* header, uint8_t* parity) {
  // The header fills the first four columns of row 0, so it touches only those columns, each with
  // the coefficient of row 0 in both parity rows.
  for (int c = 0; c < 4; ++c) {
    parity[c] ^= GfMulPow(header[c], kEccPCoefficients[0][0]);
    parity[kRowSize + c] ^= GfMulPow(header[c], kEccPCoefficients[1][0]);
  }
}

void RemoveHeaderFromEccQ(const uint8_t* header, uint8_t* parity) {
  for (int i = 0; i < 4; ++i) {
    const int n = i / 2;                  // word column in row 0
    // Word n of row 0 lies on the diagonal where (j + n) mod 26 is 0: word 0 on diagonal 0, word 1
    // on diagonal 25. Only the header's direct share is removed, since the stored P bytes that Q
    // also covers were already made with a zero header.
    const int j = (kQRows - n) % kQRows;  // the diagonal through it
    const int index = 2 * j + i % 2;
    parity[index] ^= GfMulPow(header[i], kEccQCoefficients[0][n]);
    parity[kQDiagonals + index] ^= GfMulPow(header[i], kEccQCoefficients[1][n]);
  }
}

bool EccPDiffers(const Kernels& kernels, const uint8_t* data, bool headerAsZero) {
  uint8_t parity[kEccPSize];
  kernels.eccP(data, parity);
  if (headerAsZero) RemoveHeaderFromEccP(data, parity);
  // The stored parity directly follows the bytes it covers, so one pointer to the header is enough
  // to find both.
  return std::memcmp(parity, data + kEccPDataSize, kEccPSize) != 0;
}

bool EccQDiffers(const Kernels& kernels, const uint8_t* data, bool headerAsZero) {
  uint8_t parity[kEccQSize];
  kernels.eccQ(data, parity);
  if (headerAsZero) RemoveHeaderFromEccQ(data, parity);
  return std::memcmp(parity, data + kEccQDataSize, kEccQSize) != 0;
}

void AppendLine(std::vector<std::string>& log, std::string_view text, int32_t sectorNumber) {
  std::string line(text);
  line += std::to_string(sectorNumber);
  log.push_back(std::move(line));
}

// The form's text goes between a dash and the message, so a Form 1 line starts with "-M2F1".
void AppendFormLine(std::vector<std::string>& log, CheckForm form, std::string_view text,
                    int32_t sectorNumber) {
  std::string line = "-";
  line += CheckFormText(form);
  line += text;
  line += std::to_string(sectorNumber);
  log.push_back(std::move(line));
}

}  // namespace

// Takes sixteen bytes a step, with one table for each distance to the end of the block: the first
// byte has fifteen after it and uses t[15], the last uses t[0]. The running crc is folded into the
// first four bytes. Whatever is left under sixteen goes bytewise, so any size works and size 0
// returns crc unchanged.
uint32_t EdcSlicing(const uint8_t* data, size_t size, uint32_t crc) {
  const auto& t = kEdcTables;
  while (size >= 16) {
    const uint32_t a = LoadLe32(data) ^ crc;
    const uint32_t b = LoadLe32(data + 4);
    const uint32_t c = LoadLe32(data + 8);
    const uint32_t d = LoadLe32(data + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    data += 16;
    size -= 16;
  }
  for (; size > 0; --size) crc = (crc >> 8) ^ t[0][(crc ^ *data++) & 0xFF];
  return crc;
}

// The entries are positional and must keep the order of the members of Kernels.
const Kernels kPortableKernels = {"portable",   AlwaysSupported, EdcSlicing,
                                  EccPPortable, EccQPortable,    ScramblePortable};

namespace {

// Ordered from least to most preferred, because BestKernels searches from the back; a new set
// belongs at the place its speed earns.
constexpr const Kernels* kAllKernels[] = {
    &kPortableKernels,
#if defined(__x86_64__)
    &kAvx2Kernels,
    &kAvx512Kernels,
#endif
};

}  // namespace

// The list includes sets this processor may not run, so ask supported() before calling into one.
std::span<const Kernels* const> AllKernels() {
  return kAllKernels;
}

// Asks each set again on every call. The portable set supports everything and stands first, so the
// search ends there at the latest.
const Kernels& BestKernels() {
  for (auto it = std::rbegin(kAllKernels); it != std::rend(kAllKernels); ++it) {
    if ((*it)->supported()) return **it;
  }
  return kPortableKernels;
}

uint32_t ComputeEdc(const Kernels& kernels, const uint8_t* data, size_t size, uint32_t crc) {
  return kernels.edc(data, size, crc);
}

// Returns true when the stored EDC differs. Mode 1 covers the sector from its first sync byte,
// while the Mode 2 forms start at the subheader, so a changed header address shows in the EDC of
// Mode 1 only. Plain kM2 names no EDC position and reports no error.
bool CheckEdc(const Kernels& kernels, const uint8_t* sector, CheckForm form) {
  int start = 0;
  int end = 0;  // the stored EDC follows the covered bytes
  switch (form) {
    case CheckForm::kM1:
      end = kMode1EdcOffset;
      break;
    case CheckForm::kM2F1:
      start = kSubHeaderOffset;
      end = kForm1EdcOffset;
      break;
    case CheckForm::kM2F2:
      start = kSubHeaderOffset;
      end = kForm2EdcOffset;
      break;
    case CheckForm::kM2:
      return false;
  }
  return kernels.edc(sector + start, static_cast<size_t>(end - start), 0) != LoadLe32(sector + end);
}

void ComputeEccP(const Kernels& kernels, const uint8_t* data, uint8_t* parity) {
  kernels.eccP(data, parity);
}

bool CheckEccP(const Kernels& kernels, const uint8_t* data) {
  return EccPDiffers(kernels, data, false);
}

void ComputeEccQ(const Kernels& kernels, const uint8_t* data, uint8_t* parity) {
  kernels.eccQ(data, parity);
}

bool CheckEccQ(const Kernels& kernels, const uint8_t* data) {
  return EccQDiffers(kernels, data, false);
}

void ScrambleSector(const Kernels& kernels, uint8_t* sector) {
  kernels.scramble(sector);
}

// Runs every check even after one fails, so a single damaged byte can add several lines. The
// result compares log sizes because the log may already hold lines from earlier sectors. Q is
// computed over the stored P bytes, so damage in P shows up in Q as well.
bool CheckMode1Sector(const Kernels& kernels, const uint8_t* sector, int32_t sectorNumber,
                      std::vector<std::string>& log) {
  const size_t linesBefore = log.size();
  if (kl::CheckSync(sector)) AppendLine(log, kSyncErrorText, sectorNumber);
  if (kl::CheckHeaderMode(sector + kHeaderOffset, CheckForm::kM1)) {
    AppendLine(log, kHeaderErrorText, sectorNumber);
  }
  if (CheckEdc(kernels, sector, CheckForm::kM1)) {
    AppendFormLine(log, CheckForm::kM1, kEdcErrorText, sectorNumber);
  }
  if (EccPDiffers(kernels, sector + kHeaderOffset, false)) {
    AppendFormLine(log, CheckForm::kM1, kEccPErrorText, sectorNumber);
  }
  if (EccQDiffers(kernels, sector + kHeaderOffset, false)) {
    AppendFormLine(log, CheckForm::kM1, kEccQErrorText, sectorNumber);
  }
  return log.size() != linesBefore;
}

bool CheckMode2Sector(const Kernels& kernels, const uint8_t* sector, int32_t sectorNumber,
                      std::vector<std::string>& log) {
  const size_t linesBefore = log.size();
  if (kl::CheckSync(sector)) AppendLine(log, kSyncErrorText, sectorNumber);
  if (kl::CheckHeaderMode(sector + kHeaderOffset, CheckForm::kM2)) {
    AppendLine(log, kHeaderErrorText, sectorNumber);
  }
  CheckForm form = CheckForm::kM2F1;
  if (kl::CheckSubHeader(sector + kSubHeaderOffset, form)) {
    AppendLine(log, kSubHeaderErrorText, sectorNumber);
    // The form was read from a subheader whose two copies disagree, so no form-specific check is
    // run on it.
    return true;
  }
  // Form 2 has no parity and its EDC is not compared here, so such a sector is judged by its sync,
  // header and subheader alone.
  if (form == CheckForm::kM2F1) {
    if (CheckEdc(kernels, sector, form)) AppendFormLine(log, form, kEdcErrorText, sectorNumber);
    if (EccPDiffers(kernels, sector + kHeaderOffset, true)) {
      AppendFormLine(log, form, kEccPErrorText, sectorNumber);
    }
    if (EccQDiffers(kernels, sector + kHeaderOffset, true)) {
      AppendFormLine(log, form, kEccQErrorText, sectorNumber);
    }
  }
  return log.size() != linesBefore;
}

void EncodeMode1Sector(const Kernels& kernels, const uint8_t* userData, int32_t lba,
                       uint8_t* sector) {
  // The data moves first, and by memmove, so userData may overlap the sector buffer; writing the
  // header earlier could destroy input not yet moved.
  std::memmove(sector + kSubHeaderOffset, userData, kMode1UserSize);
  WriteSyncAndHeader(sector, lba, 1);
  // The EDC covers sync and header too, so both must be in place by now. The eight zero bytes
  // after it are covered by P and Q and must be set before those are computed.
  StoreLe32(sector + kMode1EdcOffset, kernels.edc(sector, kMode1EdcOffset, 0));
  std::memset(sector + kMode1EdcOffset + 4, 0, kMode1ZeroSize);
  kernels.eccP(sector + kHeaderOffset, sector + kEccPOffset);
  kernels.eccQ(sector + kHeaderOffset, sector + kEccQOffset);
}

// Takes 2056 bytes, the subheader and user data. Parity is computed over a zero header, so the
// real one goes in last; writing it sooner would give parities that CheckMode2Sector reports as
// wrong.
void EncodeMode2Form1Sector(const Kernels& kernels, const uint8_t* mode2Data, int32_t lba,
                            uint8_t* sector) {
  constexpr int kCovered = kForm1EdcOffset - kSubHeaderOffset;
  std::memmove(sector + kSubHeaderOffset, mode2Data, kCovered);
  std::memcpy(sector, kSync, sizeof kSync);
  std::memset(sector + kHeaderOffset, 0, 4);
  StoreLe32(sector + kForm1EdcOffset, kernels.edc(sector + kSubHeaderOffset, kCovered, 0));
  kernels.eccP(sector + kHeaderOffset, sector + kEccPOffset);
  kernels.eccQ(sector + kHeaderOffset, sector + kEccQOffset);
  WriteSyncAndHeader(sector, lba, 2);
}

// Takes 2332 bytes, from the subheader up to the EDC in the last four bytes of the sector. The EDC
// leaves the header out, so the header may be written before it.
void EncodeMode2Form2Sector(const Kernels& kernels, const uint8_t* mode2Data, int32_t lba,
                            uint8_t* sector) {
  constexpr int kCovered = kForm2EdcOffset - kSubHeaderOffset;
  std::memmove(sector + kSubHeaderOffset, mode2Data, kCovered);
  WriteSyncAndHeader(sector, lba, 2);
  StoreLe32(sector + kForm2EdcOffset, kernels.edc(sector + kSubHeaderOffset, kCovered, 0));
}

}  // namespace sector_codes

using sector_codes::BestKernels;

void WriteSyncAndHeader(uint8_t* sector, int32_t lba, uint8_t mode) {
  std::memcpy(sector, sector_codes::kSync, sizeof sector_codes::kSync);
  const Msf msf = LbaToBcdMsf(lba);
  sector[12] = msf.m;
  sector[13] = msf.s;
  sector[14] = msf.f;
  sector[15] = mode;
}

namespace {

// One table serves both directions, so whatever CheckFormText gives for these forms ParseCheckForm
// reads back. A new form needs a row and a larger count.
constexpr EnumTexts<CheckForm, 4> kCheckFormTexts = {{
    {CheckForm::kM1, "M1"},
    {CheckForm::kM2, "M2"},
    {CheckForm::kM2F1, "M2F1"},
    {CheckForm::kM2F2, "M2F2"},
}};

}  // namespace

void ScrambleSector(uint8_t* sector) {
  BestKernels().scramble(sector);
}

bool CheckSync(const uint8_t* sector) {
  return std::memcmp(sector, sector_codes::kSync, sizeof sector_codes::kSync) != 0;
}

std::string_view CheckFormText(CheckForm form) {
  return EnumText(kCheckFormTexts, form);
}

std::optional<CheckForm> ParseCheckForm(std::string_view text) {
  return ParseEnumText(kCheckFormTexts, text);
}

// Only kM1 and kM2 are compared with the mode byte; for kM2F1 and kM2F2 the answer is false
// whatever the header holds, so Mode 2 callers pass kM2.
bool CheckHeaderMode(const uint8_t* header, CheckForm form) {
  if (form == CheckForm::kM1) return header[3] != 1;
  if (form == CheckForm::kM2) return header[3] != 2;
  return false;
}

// Sets form from the first copy of the subheader even when it returns true because the two
// four-byte copies differ.
bool CheckSubHeader(const uint8_t* subHeader, CheckForm& form) {
  form = (subHeader[2] & sector_codes::kForm2Flag) ? CheckForm::kM2F2 : CheckForm::kM2F1;
  return std::memcmp(subHeader, subHeader + 4, 4) != 0;
}

bool CheckEdc(const uint8_t* sector, CheckForm form) {
  return sector_codes::CheckEdc(BestKernels(), sector, form);
}

void ComputeEccP(const uint8_t* data, uint8_t* parity) {
  BestKernels().eccP(data, parity);
}

bool CheckEccP(const uint8_t* data) {
  return sector_codes::CheckEccP(BestKernels(), data);
}

void ComputeEccQ(const uint8_t* data, uint8_t* parity) {
  BestKernels().eccQ(data, parity);
}

bool CheckEccQ(const uint8_t* data) {
  return sector_codes::CheckEccQ(BestKernels(), data);
}

bool CheckMode1Sector(const uint8_t* sector, int32_t sectorNumber, std::vector<std::string>& log) {
  return sector_codes::CheckMode1Sector(BestKernels(), sector, sectorNumber, log);
}

bool CheckMode2Sector(const uint8_t* sector, int32_t sectorNumber, std::vector<std::string>& log) {
  return sector_codes::CheckMode2Sector(BestKernels(), sector, sectorNumber, log);
}

// Passing the result for one piece as crc for the next gives the EDC of the joined data; start
// with 0.
uint32_t ComputeEdc(const uint8_t* data, size_t size, uint32_t crc) {
  return BestKernels().edc(data, size, crc);
}

namespace {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    uint32_t crc = static_cast<uint32_t>(v) << 8;
    // Bits shifted above the low sixteen stay in the 32-bit value but are never tested, and the
    // cast drops them. For v = 1, seven shifts reach 0x8000 and the eighth gives 0x11021, stored
    // as 0x1021.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    table[v] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr auto kCrc16Table = MakeCrc16Table();

}  // namespace

// Starts from 0 and returns the inverted remainder, so empty or all-zero input gives 0xFFFF.
uint16_t SubQCrc16(const uint8_t* q, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc = static_cast<uint16_t>((crc << 8) ^ kCrc16Table[(crc >> 8) ^ q[i]]);
  }
  return static_cast<uint16_t>(~crc);
}

// q must have room for twelve bytes: the CRC of the first ten goes into the last two, high byte
// first.
void StoreSubQCrc16(uint8_t* q) {
  const uint16_t crc = SubQCrc16(q, 10);
  StoreBe16(q + 10, crc);
}

void EncodeMode1Sector(const uint8_t* userData, int32_t lba, uint8_t* sector) {
  sector_codes::EncodeMode1Sector(BestKernels(), userData, lba, sector);
}

void EncodeMode2Form1Sector(const uint8_t* mode2Data, int32_t lba, uint8_t* sector) {
  sector_codes::EncodeMode2Form1Sector(BestKernels(), mode2Data, lba, sector);
}

void EncodeMode2Form2Sector(const uint8_t* mode2Data, int32_t lba, uint8_t* sector) {
  sector_codes::EncodeMode2Form2Sector(BestKernels(), mode2Data, lba, sector);
}

// Chooses the form from the first subheader copy. That also decides how much is read, 2332 bytes
// for Form 2 and 2056 for Form 1, so mode2Data must be long enough for the form it announces.
void EncodeMode2Sector(const uint8_t* mode2Data, int32_t lba, uint8_t* sector) {
  if (mode2Data[2] & sector_codes::kForm2Flag) {
    EncodeMode2Form2Sector(mode2Data, lba, sector);
  } else {
    EncodeMode2Form1Sector(mode2Data, lba, sector);
  }
}

}  // namespace kl
