// Filling the packets of each part of a disc-at-once recording. A packet comes in zero-filled
// with its Lba, SectorCount and ByteCount set; its sectors are filled in place: main data, the
// P-Q block, and data sectors scrambled as the recorder takes them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/track_types.h"
#include "recording/dao_sector.h"
#include "recording/packet.h"
#include "recording/track_image_reader.h"
#include "scsi/drive_data.h"

namespace kl {

// Lead-in sectors from `firstSector` (0 at the lead-in's start): zero main data, each item of
// the table of contents in three consecutive sectors with the running time, the table repeated.
void FillDaoLeadInPacket(TPacket& packet, std::span<const uint8_t> leadInToc, int32_t firstSector);
// Sectors of a generated pregap of `pregap` sectors from `firstSector`: INDEX 00, the time
// counting down to the INDEX 01 (past an INDEX 00 the image holds), P set. Audio stays zero; a
// data track gets valid empty sectors of its mode.
void FillDaoPregapPacket(TPacket& packet, const TTrackImageData& track, uint8_t trackNumber,
                         int32_t firstSector);
// Lead-out sectors from `firstSector`: TNO AA, INDEX 01, P after two seconds in runs of 19, the
// last track's CONTROL; zero main data after an audio track, valid empty sectors of its mode
// after a data track.
void FillDaoLeadOutPacket(TPacket& packet, const TTrackImageData& lastTrack, int32_t firstSector);

// Bytes of one block of raw writing with the drive's data block type: 2352 and the 16-byte P-Q
// block (2368), or 2352 and 96 bytes of raw P-W (2448).
int32_t DaoBlockSize(const TDriveData& drive);
// Blocks of that size in one packet: as many as fit in a packet's data, at most 27.
int32_t DaoSectorsPerPacket(int32_t blockSize);
// A packet filled with 2368-byte blocks rewritten in place into 2448-byte ones, each P-Q block
// spread over raw P-W; ByteCount follows. The packet must hold them (DaoSectorsPerPacket).
void SpreadPacketToRawPw(TPacket& packet);

// The sectors of one track after its generated pregap: the image's sectors, then the postgap,
// in order, one file read per packet straight into the packet's sectors.
class DaoTrackPackets {
 public:
  DaoTrackPackets(const TTrackImageData& track, uint8_t trackNumber, bool pMarking);
  // Opens the image at the track's offset; true on failure (FailureLine says why).
  [[nodiscard]] bool Open();
  // Fills the packet's sectors, which follow those of the previous call; true when the image
  // could not be read (FailureLine), and then the packet must not be sent.
  [[nodiscard]] bool Fill(TPacket& packet);
  // Image sectors and postgap.
  int32_t Length() const { return length_; }
  const std::string& FailureLine() const { return reader_.FailureLine(); }

 private:
  const TTrackImageData& track_;
  uint8_t trackNumber_;
  uint8_t ctlAdr_;
  bool pMarking_;
  int32_t length_;
  int32_t next_ = 0;  // the next sector, from the first image sector
  DaoTrackClock clock_;
  TrackImageReader reader_;
};

}  // namespace kl
