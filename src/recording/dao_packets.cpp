#include "recording/dao_packets.h"

#include <algorithm>
#include <cstring>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "recording/pq_block.h"
#include "recording/recording_tables.h"

namespace kl {
namespace {

constexpr uint8_t kDataCtlAdr = 0x41;

uint8_t* SectorAt(TPacket& packet, int32_t k) {
  return packet.Data.data() + static_cast<size_t>(k) * kDaoBlockSize;
}

}  // namespace

int32_t DaoBlockSize(const TDriveData& drive) {
  return drive.RawBlockType == kRawBlockTypePw ? kRawWithSubSize : kDaoBlockSize;
}

int32_t DaoSectorsPerPacket(int32_t blockSize) {
  return std::min(kDaoSectorsPerPacket, kPacketDataSize / blockSize);
}

void SpreadPacketToRawPw(TPacket& packet) {
  // From the last block down: each one's new place starts at or after its old one, and past
  // every block not yet moved.
  for (int32_t k = packet.SectorCount - 1; k >= 0; --k) {
    uint8_t pq[kPQBlockSize];
    const uint8_t* from = SectorAt(packet, k);
    std::memcpy(pq, from + kRawSectorSize, kPQBlockSize);
    uint8_t* to = packet.Data.data() + static_cast<size_t>(k) * kRawWithSubSize;
    std::memmove(to, from, kRawSectorSize);
    PwFromPq(pq, to + kRawSectorSize);
  }
  packet.ByteCount = packet.SectorCount * kRawWithSubSize;
}

void FillDaoLeadInPacket(TPacket& packet, std::span<const uint8_t> leadInToc, int32_t firstSector) {
  const auto items = static_cast<int32_t>(leadInToc.size() / kLeadInTocEntrySize);
  for (int32_t k = 0; k < packet.SectorCount; ++k) {
    const int32_t sector = firstSector + k;
    const int32_t item = (sector / kLeadInItemRepeat) % items;
    FillLeadInPQBlock(SectorAt(packet, k) + kRawSectorSize,
                      leadInToc.data() + static_cast<size_t>(item) * kLeadInTocEntrySize, sector);
  }
}

void FillDaoPregapPacket(TPacket& packet, const TTrackImageData& track, uint8_t trackNumber,
                         int32_t firstSector) {
  const uint8_t ctlAdr = TrackCtlAdr(track);
  // An INDEX 00 the image holds continues the pregap: the time reaches zero at the INDEX 01.
  const int32_t pause = track.Pregap + IndexZeroLength(track);
  for (int32_t k = 0; k < packet.SectorCount; ++k) {
    uint8_t* sector = SectorAt(packet, k);
    const int32_t lba = packet.Lba + k;
    if (ctlAdr == kDataCtlAdr) {
      BuildEmptyDaoDataSector(sector, track, lba);
      ScrambleSector(sector);
    }
    FillPQBlock(sector + kRawSectorSize, ctlAdr, trackNumber, 0, pause - 1 - (firstSector + k), lba,
                true);
  }
}

void FillDaoLeadOutPacket(TPacket& packet, const TTrackImageData& lastTrack, int32_t firstSector) {
  // The lead-out continues the last track's kind: its CONTROL, and after a data track empty
  // sectors of its mode.
  const uint8_t ctlAdr = TrackCtlAdr(lastTrack);
  for (int32_t k = 0; k < packet.SectorCount; ++k) {
    uint8_t* block = SectorAt(packet, k);
    const int32_t sector = firstSector + k;
    if (ctlAdr == kDataCtlAdr) {
      BuildEmptyDaoDataSector(block, lastTrack, packet.Lba + k);
      ScrambleSector(block);
    }
    FillPQBlock(block + kRawSectorSize, ctlAdr, kLeadOutTrackNumber, 1, sector, packet.Lba + k,
                DaoLeadOutP(sector));
  }
}

DaoTrackPackets::DaoTrackPackets(const TTrackImageData& track, uint8_t trackNumber, bool pMarking)
    : track_(track),
      trackNumber_(trackNumber),
      ctlAdr_(TrackCtlAdr(track)),
      pMarking_(pMarking),
      length_(track.SizeInSectors + track.Postgap),
      clock_(track) {}

bool DaoTrackPackets::Open() {
  return reader_.Open(track_);
}

bool DaoTrackPackets::Fill(TPacket& packet) {
  const int32_t fromImage = std::clamp(track_.SizeInSectors - next_, 0, packet.SectorCount);
  const int offset = DaoSourceOffset(track_.SourceBPS);
  // Of a raw source with sub-channel after its sectors, only the 2352 bytes of main data.
  if (fromImage > 0 &&
      reader_.ReadSectors(packet.Data.data() + offset, kDaoBlockSize, fromImage, kRawSectorSize)) {
    return true;
  }
  const bool data = ctlAdr_ == kDataCtlAdr;
  for (int32_t k = 0; k < packet.SectorCount; ++k, ++next_) {
    uint8_t* sector = SectorAt(packet, k);
    const int32_t lba = packet.Lba + k;
    if (data) {
      if (k < fromImage) {
        CompleteDaoDataSector(sector, track_, lba);
      } else {
        BuildEmptyDaoDataSector(sector, track_, lba);
      }
      ScrambleSector(sector);
    }
    clock_.Next();
    // An INDEX 00 the image holds is pregap on the disc, marked by P like a generated one.
    FillPQBlock(sector + kRawSectorSize, ctlAdr_, trackNumber_, clock_.Index(), clock_.Relative(),
                lba, clock_.Index() == 0 || DaoTrackP(pMarking_, length_, next_));
  }
  return false;
}

}  // namespace kl
