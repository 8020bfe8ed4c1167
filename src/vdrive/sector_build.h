// The emulated recorder's own part in a sector: completing what a host sends in one of the
// cooked forms into the 2352-byte sector the disc holds, generating the sub-channel, and the
// checks a reading drive applies to what it finds.
#pragma once

#include <cstdint>

#include "vdrive/disc_codes.h"
#include "vdrive/disc_state.h"

namespace kl::vdrive {

// The forms in which sectors arrive: the data forms of a cue sheet and the data block types
// of the write parameters page, by what the drive must add to them.
enum class HostForm : uint8_t {
  kAudio,         // 2352 bytes, recorded as they are
  kMode1User,     // 2048 bytes of user data
  kMode1Raw,      // 2352 bytes whose user data (16-2063) is kept, the rest regenerated
  kMode1Zero,     // host data ignored: zero user data
  kXa,            // 2336 bytes from the sub-header on; Form 1 or 2 by the submode
  kXaRaw,         // 2352 bytes whose bytes 16-2351 are kept, the rest regenerated
  kXaZero,        // host data ignored: a Form 1 sector of zeros
  kFormless,      // Mode 2 formless: 2336 bytes, sync and header added
  kFormlessRaw,   // 2352 bytes, bytes 16-2351 kept
  kFormlessZero,  // host data ignored
  kForm1PageSub,  // 2048 bytes of Form 1 user data, sub-header from the write parameters
  kForm1Sub,      // 2056 bytes: sub-header and Form 1 user data
  kForm2PageSub,  // 2324 bytes of Form 2 user data, sub-header from the write parameters
  kXaMixed,       // 2332 bytes: sub-header and 2324 bytes, Form 1 or 2 by the submode
};

// The sector layout a form records.
TrackData TrackDataOf(HostForm form);
// The same track layout written from no host data (drive-made pregaps).
HostForm ZeroFormOf(TrackData data);

// Builds the 2352-byte sector at lba from host bytes of the form; pageSubHeader (4 bytes) is
// the sub-header of the write parameters page. host may be null for the zero forms.
void CompleteSector(HostForm form, const uint8_t* host, int32_t lba, const uint8_t* pageSubHeader,
                    uint8_t* sector);

// The kind of one recorded sector, as READ CD tells them apart.
enum class SectorKind : uint8_t { kAudio, kMode1, kFormless, kForm1, kForm2 };
SectorKind KindOfSector(TrackData trackData, const uint8_t* sector);
// Whether a reading drive's error correction would accept the sector (EDC of Mode 1 and
// Form 1 sectors; Form 2 only when it carries one).
bool SectorIntact(SectorKind kind, const uint8_t* sector);

// Q sub-channel frames: 10 bytes of data and the inverted CRC in bytes 10-11.
using QFrame = uint8_t[12];
// Mode-1 position data: CONTROL in the high nibble of byte 0, ADR 1, track and index (binary,
// 0xAA for the lead-out), relative and absolute time in BCD, and the CRC.
void PositionQ(uint8_t control, int track, int index, int32_t relative, int32_t lba, QFrame q);
// What the drive records in Q: position data, or the disc's catalogue number or the track's
// ISRC where a code takes its place (QKindAt), with the CRC.
void RecordedQ(const DiscCodes& codes, uint8_t control, int track, int index, int32_t relative,
               int32_t lba, bool startsIndex, bool previousStartsIndex, QFrame q);
// The 96 raw P-W bytes with P set in every bit or none, the Q bits and zero R-W.
void InterleaveSubchannel(const QFrame q, bool p, uint8_t* sub);

}  // namespace kl::vdrive
