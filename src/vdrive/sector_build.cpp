/*
 * Turns host blocks into full disc sectors, generates the sub-channel that goes with them, and
 * sorts and checks finished sectors. A recorder first has CompleteSector fill the main channel,
 * then builds a Q frame with PositionQ or RecordedQ, and last spreads that frame over the
 * sub-channel bytes with InterleaveSubchannel. Nothing is kept between calls: results go into
 * buffers the caller supplies, and addresses come in as arguments.
 */
#include "vdrive/sector_build.h"

#include <cstring>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"

namespace kl::vdrive {

namespace {

// A whole sector long, so even the raw forms, which read from offset 16, stay inside it.
constexpr uint8_t kZeros[kMainSize] = {};
constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

// Sync and header of a Mode 2 formless sector around 2336 bytes of data.
void BuildFormless(const uint8_t* data, int32_t lba, uint8_t* sector) {
  std::memcpy(sector, kSync, sizeof kSync);
  const Msf address = LbaToBcdMsf(lba);
  sector[12] = address.m;
  sector[13] = address.s;
  sector[14] = address.f;
  sector[15] = 2;
  std::memmove(sector + 16, data, kMode2SectorSize);
}

}  // namespace

TrackData TrackDataOf(HostForm form) {
  switch (form) {
    case HostForm::kAudio:
      return TrackData::kAudio;
    case HostForm::kMode1User:
    case HostForm::kMode1Raw:
    case HostForm::kMode1Zero:
      return TrackData::kMode1;
    case HostForm::kFormless:
    case HostForm::kFormlessRaw:
    case HostForm::kFormlessZero:
      return TrackData::kMode2Formless;
    default:
      // The XA, Form 1 and Form 2 forms all land here, as would a new form without a case of its
      // own.
      return TrackData::kMode2;
  }
}

HostForm ZeroFormOf(TrackData data) {
  switch (data) {
    case TrackData::kAudio:
      return HostForm::kAudio;
    case TrackData::kMode1:
      return HostForm::kMode1Zero;
    case TrackData::kMode2:
      return HostForm::kXaZero;
    case TrackData::kMode2Formless:
      return HostForm::kFormlessZero;
  }
  return HostForm::kAudio;
}

void CompleteSector(HostForm form, const uint8_t* host, int32_t lba, const uint8_t* pageSubHeader,
                    uint8_t* sector) {
  // With zeros as input, audio becomes silence, and kXa gets a zero sub-header, whose clear
  // submode bit means Form 1.
  if (host == nullptr) host = kZeros;
  switch (form) {
    case HostForm::kAudio:
      std::memcpy(sector, host, kMainSize);
      return;
    case HostForm::kMode1User:
      return EncodeMode1Sector(host, lba, sector);
    case HostForm::kMode1Raw:
      // Skips the host's 12 sync and 4 header bytes; the header is made anew for lba.
      return EncodeMode1Sector(host + 16, lba, sector);
    case HostForm::kMode1Zero:
      return EncodeMode1Sector(kZeros, lba, sector);
    case HostForm::kXa:
      return EncodeMode2Sector(host, lba, sector);
    case HostForm::kXaRaw:
      return EncodeMode2Sector(host + 16, lba, sector);
    case HostForm::kXaZero:
      return EncodeMode2Form1Sector(kZeros, lba, sector);
    case HostForm::kFormless:
      return BuildFormless(host, lba, sector);
    case HostForm::kFormlessRaw:
      return BuildFormless(host + 16, lba, sector);
    case HostForm::kFormlessZero:
      return BuildFormless(kZeros, lba, sector);
    case HostForm::kForm1PageSub:
      // The four sub-header bytes are stored twice, at 16 and 20, ahead of the user data at 24.
      // The encoder then gets sector + 16 as its input, so source and destination overlap.
      std::memcpy(sector + 16, pageSubHeader, 4);
      std::memcpy(sector + 20, pageSubHeader, 4);
      std::memcpy(sector + 24, host, kMode1UserSize);
      return EncodeMode2Form1Sector(sector + 16, lba, sector);
    case HostForm::kForm1Sub:
      std::memcpy(sector + 16, host, 8 + kMode1UserSize);
      return EncodeMode2Form1Sector(sector + 16, lba, sector);
    case HostForm::kForm2PageSub:
      std::memcpy(sector + 16, pageSubHeader, 4);
      std::memcpy(sector + 20, pageSubHeader, 4);
      std::memcpy(sector + 24, host, 2324);
      return EncodeMode2Form2Sector(sector + 16, lba, sector);
    case HostForm::kXaMixed:
      std::memcpy(sector + 16, host, 8 + 2324);
      return EncodeMode2Sector(sector + 16, lba, sector);
  }
}

// Audio and formless are settled by the track, since such sectors have no sub-header to look at.
// Otherwise the sector decides: byte 15 is the mode and bit 0x20 of byte 18 marks Form 2, so one
// track may mix forms.
SectorKind KindOfSector(TrackData trackData, const uint8_t* sector) {
  if (trackData == TrackData::kAudio) return SectorKind::kAudio;
  if (trackData == TrackData::kMode2Formless) return SectorKind::kFormless;
  if (sector[15] == 2) return (sector[18] & 0x20) ? SectorKind::kForm2 : SectorKind::kForm1;
  return SectorKind::kMode1;
}

bool SectorIntact(SectorKind kind, const uint8_t* sector) {
  switch (kind) {
    case SectorKind::kMode1:
      return !CheckEdc(sector, CheckForm::kM1);
    case SectorKind::kForm1:
      return !CheckEdc(sector, CheckForm::kM2F1);
    case SectorKind::kForm2:
      // A Form 2 sector may go without an EDC; zero says so.
      return LoadLe32(sector + 2348) == 0 || !CheckEdc(sector, CheckForm::kM2F2);
    // Audio and formless sectors carry no EDC to check.
    default:
      return true;
  }
}

void PositionQ(uint8_t control, int track, int index, int32_t relative, int32_t lba, QFrame q) {
  // Control 4 gives 0x41. Track 12 is stored as 0x12, while the lead-out's 0xAA goes in
  // unconverted.
  q[0] = static_cast<uint8_t>((control << 4) | 1);
  q[1] = track == 0xAA ? 0xAA : ByteToBcd(static_cast<uint8_t>(track));
  q[2] = ByteToBcd(static_cast<uint8_t>(index));
  const Msf rel = FramesToBcdMsf(relative);
  q[3] = rel.m;
  q[4] = rel.s;
  q[5] = rel.f;
  q[6] = 0;
  const Msf abs = LbaToBcdMsf(lba);
  q[7] = abs.m;
  q[8] = abs.s;
  q[9] = abs.f;
  StoreSubQCrc16(q);
}

void RecordedQ(const DiscCodes& codes, uint8_t control, int track, int index, int32_t relative,
               int32_t lba, bool startsIndex, bool previousStartsIndex, QFrame q) {
  const QKind kind = QKindAt(lba, startsIndex, previousStartsIndex);
  const auto isrc = codes.isrc.find(track);
  if (kind == QKind::kMcn && !codes.mcn.empty()) {
    McnQ(control, codes.mcn, lba, q);
  } else if (kind == QKind::kIsrc && isrc != codes.isrc.end()) {
    IsrcQ(control, isrc->second, lba, q);
  } else {
    // Also taken when a code is due but the disc has none. PositionQ stores its own CRC, hence the
    // return.
    return PositionQ(control, track, index, relative, lba, q);
  }
  StoreSubQCrc16(q);
}

void InterleaveSubchannel(const QFrame q, bool p, uint8_t* sub) {
  const uint8_t pBit = p ? 0x80 : 0x00;
  // Q goes out high bit first, one bit per byte, in bit 6: a q[0] of 0x41 sets it in sub[1] and
  // sub[7], giving 0x40, or 0xC0 with P.
  for (int i = 0; i < kSubSize; ++i) {
    const int qBit = (q[i / 8] >> (7 - i % 8)) & 1;
    sub[i] = static_cast<uint8_t>(pBit | (qBit << 6));
  }
}

}  // namespace kl::vdrive
