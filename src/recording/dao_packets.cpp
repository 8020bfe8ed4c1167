#include "recording/dao_packets.h"

#include <algorithm>
#include <cstring>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "recording/pq_block.h"
#include "recording/recording_tables.h"

namespace kl {
namespace {

constexpr uint8_t kAudioCtlAdr = 0x01;
constexpr uint8_t kDataCtlAdr = 0x41;

uint8_t* SectorAt(TPacket& packet, int32_t k) {
  return packet.Data.data() + static_cast<size_t>(k) * kDaoBlockSize;
}

}  // namespace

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

void FillDaoLeadOutPacket(TPacket& packet, int32_t firstSector) {
  for (int32_t k = 0; k < packet.SectorCount; ++k) {
    const int32_t sector = firstSector + k;
    FillPQBlock(SectorAt(packet, k) + kRawSectorSize, kAudioCtlAdr, kLeadOutTrackNumber, 1, sector,
                packet.Lba + k, DaoLeadOutP(sector));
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
