/*
 * Does the counting and byte work for raw disc-at-once sectors, with no file or recorder access.
 * Image bytes must already lie where DaoSourceOffset puts them when a sector is completed, because
 * the encoders work in place on the same buffer. The clock is separate from this: it walks a
 * track's index table one sector per call, in order.
 */
#include "recording/dao_sector.h"

#include <cstring>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "recording/recording_tables.h"

namespace kl {
namespace {

constexpr uint8_t kSyncPattern[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr int kUserDataOffset = 16;

void PutSyncAndHeader(uint8_t* sector, int32_t lba, uint8_t mode) {
  std::memcpy(sector, kSyncPattern, sizeof kSyncPattern);
  const Msf msf = LbaToBcdMsf(lba);
  sector[12] = msf.m;
  sector[13] = msf.s;
  sector[14] = msf.f;
  sector[15] = mode;
}

}  // namespace

// Both ends count: a start of -160 is 9 away from -151 and gives 10 sectors.
int32_t DaoLeadInSectors(int32_t leadInStart) {
  const int32_t distance = leadInStart - kLastLeadInLba;
  return (distance < 0 ? -distance : distance) + 1;
}

int64_t DaoTrackSectors(const std::vector<TTrackImageData>& tracks) {
  int64_t sectors = 0;
  for (const TTrackImageData& track : tracks) {
    sectors += int64_t{track.Pregap} + track.SizeInSectors + track.Postgap;
  }
  return sectors;
}

int64_t DaoWriterTotal(int32_t leadInStart, const std::vector<TTrackImageData>& tracks) {
  return DaoTrackSectors(tracks) + DaoLeadInSectors(leadInStart) + kDaoLeadOutSectors;
}

// Sectors 0 to 149 are unmarked, 150 to 168 marked, 169 to 187 unmarked, and marking resumes at
// 188.
bool DaoLeadOutP(int32_t sector) {
  if (sector < kPMarkSectors) return false;
  return ((sector - kPMarkSectors) / kLeadOutPRun) % 2 == 0;
}

// A mode other than Mode 1 and Mode 2 passes only when RawSource accepts the track.
bool DaoSourceFits(const TTrackImageData& track) {
  if (RawSource(track)) return true;
  if (track.Mode == TrackMode::kMode1) return track.SourceBPS == kMode1UserSize;
  if (track.Mode == TrackMode::kMode2) return track.SourceBPS == kMode2SectorSize;
  return false;
}

int DaoSourceOffset(int sourceBps) {
  return sourceBps >= kRawSectorSize ? 0 : kUserDataOffset;
}

uint8_t DaoModeByte(const TTrackImageData& track) {
  return track.Mode == TrackMode::kMode1 ? 1 : 2;
}

void CompleteDaoDataSector(uint8_t* sector, const TTrackImageData& track, int32_t lba) {
  uint8_t* userData = sector + kUserDataOffset;
  if (track.SourceBPS == kMode1UserSize) {
    EncodeMode1Sector(userData, lba, sector);
    return;
  }
  if (track.SourceBPS == kMode2SectorSize) {
    EncodeMode2Sector(userData, lba, sector);
    return;
  }
  const uint8_t mode = DaoModeByte(track);
  uint8_t expected[16];
  PutSyncAndHeader(expected, lba, mode);
  // A raw sector already carrying this address and mode stays exactly as the image holds it, codes
  // included.
  if (std::memcmp(sector, expected, sizeof expected) == 0) return;
  // A Mode 1 sector's EDC and ECC cover its header: an image made for another address would
  // otherwise become a sector no reader accepts. Mode 2 codes leave the header out.
  if (mode == 1) {
    EncodeMode1Sector(userData, lba, sector);
  } else {
    std::memcpy(sector, expected, sizeof expected);
  }
}

void BuildEmptyDaoDataSector(uint8_t* sector, const TTrackImageData& track, int32_t lba) {
  if (DaoModeByte(track) == 1) {
    EncodeMode1Sector(sector + kUserDataOffset, lba, sector);
  } else {
    EncodeMode2Sector(sector + kUserDataOffset, lba, sector);
  }
}

DaoTrackClock::DaoTrackClock(const TTrackImageData& track)
    : track_(track), indexZero_(IndexZeroLength(track)) {}

// With an INDEX 00 of 2 sectors, sectors 0 and 1 give times 1 and 0; sector 2 uses up the entry,
// moves to INDEX 01 and restarts at 0.
void DaoTrackClock::Next() {
  ++sector_;
  const int32_t count = track_.IndexCount;
  if (sector_ == 0) {
    entry_ = 0;
    // Without an index table the count never runs out in practice, and the track stays at INDEX
    // 01.
    leftInEntry_ = count > 0 ? track_.Indexes[0].Length : INT32_MAX;
    index_ = count > 0 ? static_cast<uint8_t>(track_.Indexes[0].Number) : 1;
  } else {
    --leftInEntry_;
  }
  // A loop rather than a single step, so entries of zero length are passed over; the last entry is
  // never left, which keeps its number through the postgap.
  while (leftInEntry_ <= 0 && entry_ + 1 < count) {
    ++entry_;
    leftInEntry_ = track_.Indexes[entry_].Length;
    index_ = static_cast<uint8_t>(track_.Indexes[entry_].Number);
  }
  relative_ = sector_ < indexZero_ ? indexZero_ - 1 - sector_ : sector_ - indexZero_;
}

}  // namespace kl
