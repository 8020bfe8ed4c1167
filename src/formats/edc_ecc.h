// The sector-level codes of ECMA-130 — the EDC, the P and Q Reed-Solomon parities, the
// scrambler — and the checks that the image checker runs on every raw data sector; plus the
// encoders that complete a raw sector from its user data, and the Q sub-channel CRC.
//
// Sector positions are those of a raw 2352-byte sector (see calculations.h). All functions may
// run on several threads at once: the tables are constants and the checks keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kl {

// Sector check forms: which sector format a check applies.
enum class CheckForm : uint8_t { kM1, kM2, kM2F1, kM2F2 };
// "M1", "M2", "M2F1", "M2F2": the form as the log lines of the checks name it.
std::string_view CheckFormText(CheckForm form);
std::optional<CheckForm> ParseCheckForm(std::string_view text);

// Log lines of the sector checks; each is followed by the sector number in decimal.
inline constexpr std::string_view kSyncErrorText = "-Sync error detected in sector offset ";
inline constexpr std::string_view kHeaderErrorText = "-Header error detected in sector offset ";
inline constexpr std::string_view kSubHeaderErrorText =
    "-SubHeader error detected in sector offset ";
// These three follow "-" and the form ("-M1 EDC error detected in sector offset 7").
inline constexpr std::string_view kEdcErrorText = " EDC error detected in sector offset ";
inline constexpr std::string_view kEccPErrorText = " ECC_P error detected in sector offset ";
inline constexpr std::string_view kEccQErrorText = " ECC_Q error detected in sector offset ";

// XORs bytes 12-2351 with the scrambling sequence, in place; applying it twice restores the
// sector. The buffer holds at least 2352 bytes.
void ScrambleSector(uint8_t* sector);

// The checks return true on a fault.

// Bytes 0-11 are not 00h, ten FFh, 00h.
bool CheckSync(const uint8_t* sector);
// header: sector bytes 12-15. Fault when the form is kM1 and the mode byte is not 1, or the
// form is kM2 and it is not 2; any other form is never a fault.
bool CheckHeaderMode(const uint8_t* header, CheckForm form);
// subHeader: sector bytes 16-23. Fault when its two 4-byte copies differ. form is set either
// way: kM2F2 when the submode byte (sector byte 18) has bit 20h set, else kM2F1.
bool CheckSubHeader(const uint8_t* subHeader, CheckForm& form);
// The EDC over the form's range differs from the one stored little-endian after it:
// kM1 0-2063 at 2064, kM2F1 16-2071 at 2072, kM2F2 16-2347 at 2348. kM2 always passes.
bool CheckEdc(const uint8_t* sector, CheckForm form);

// data: the sector from byte 12. P parity of bytes 12-2075 into 172 bytes (sector 2076-2247).
void ComputeEccP(const uint8_t* data, uint8_t* parity);
// Computed P parity differs from sector bytes 2076-2247.
bool CheckEccP(const uint8_t* data);
// data: the sector from byte 12. Q parity of bytes 12-2247 into 104 bytes (sector 2248-2351).
void ComputeEccQ(const uint8_t* data, uint8_t* parity);
// Computed Q parity differs from sector bytes 2248-2351.
bool CheckEccQ(const uint8_t* data);

// All checks of a Mode 1 sector in turn (sync, header, EDC, P, Q); each fault appends one line
// ending in sectorNumber. True when any line was appended. The sector is not changed.
bool CheckMode1Sector(const uint8_t* sector, int32_t sectorNumber, std::vector<std::string>& log);
// The Mode 2 checks: sync, header, subheader (a fault there ends the check); then for Form 1
// the EDC and the parities, which ECMA-130 computes with the header taken as zero. Form 2
// sectors get no EDC or parity check. True when any line was appended.
bool CheckMode2Sector(const uint8_t* sector, int32_t sectorNumber, std::vector<std::string>& log);

// ECMA-130 EDC of size bytes, continuing from crc (0 to start).
uint32_t ComputeEdc(const uint8_t* data, size_t size, uint32_t crc = 0);

// Q sub-channel CRC: CRC-16 with x^16 + x^12 + x^5 + 1, start 0, inverted, over the first
// size bytes of q (the 10 bytes of a Q frame).
uint16_t SubQCrc16(const uint8_t* q, size_t size = 10);
// Stores the CRC of q's first 10 bytes big-endian in q[10] and q[11].
void StoreSubQCrc16(uint8_t* q);

// Encoders: each writes a complete 2352-byte raw sector with sync, the BCD address of lba and
// the mode byte. The source may be the sector itself from byte 16 (in-place completion) or a
// separate buffer; it must not overlap the sector anywhere else.
//
// Sync and the header of lba (BCD address and mode byte), bytes 0-15; nothing else is touched.
void WriteSyncAndHeader(uint8_t* sector, int32_t lba, uint8_t mode);
// Mode 1 from 2048 bytes of user data: EDC, eight zero bytes, P and Q.
void EncodeMode1Sector(const uint8_t* userData, int32_t lba, uint8_t* sector);
// Mode 2 Form 1 from a 2336-byte Mode 2 sector (subheader onward; its first 2056 bytes are used):
// EDC over 16-2071, then P and Q computed with the header taken as zero.
void EncodeMode2Form1Sector(const uint8_t* mode2Data, int32_t lba, uint8_t* sector);
// Mode 2 Form 2 from a 2336-byte Mode 2 sector (its first 2332 bytes are used): EDC at 2348.
void EncodeMode2Form2Sector(const uint8_t* mode2Data, int32_t lba, uint8_t* sector);
// Form 2 when the submode byte (mode2Data[2]) has bit 20h set, else Form 1.
void EncodeMode2Sector(const uint8_t* mode2Data, int32_t lba, uint8_t* sector);

}  // namespace kl
