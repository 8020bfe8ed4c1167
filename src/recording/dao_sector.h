// The sectors of a raw disc-at-once recording: 2352 bytes of main data followed by the 16-byte
// P-Q block, 27 to a packet. These are the pure parts: the counts of a recording, the P marks,
// the index and running time of a track's sectors, and completing a data sector from what its
// image holds.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/track_types.h"

namespace kl {

inline constexpr int kDaoBlockSize = 2368;
inline constexpr int kDaoSectorsPerPacket = 27;
inline constexpr int32_t kDaoLeadOutSectors = 6750;
// The lead-in always ends here, whatever its start.
inline constexpr int32_t kLastLeadInLba = -151;
// A lead-in TOC item is repeated in this many consecutive sectors.
inline constexpr int kLeadInItemRepeat = 3;
// P marks the last two seconds of a marked track; in the lead-out it starts after two seconds
// and alternates in runs of 19 sectors.
inline constexpr int32_t kPMarkSectors = 150;
inline constexpr int32_t kLeadOutPRun = 19;

// |leadInStart + 151| + 1: the lead-in runs from leadInStart to -151.
int32_t DaoLeadInSectors(int32_t leadInStart);
// Every sector the tracks put on the disc: generated pregap, image sectors and postgap.
int64_t DaoTrackSectors(const std::vector<TTrackImageData>& tracks);
// What a disc-at-once recording sends: lead-in, tracks, lead-out.
int64_t DaoWriterTotal(int32_t leadInStart, const std::vector<TTrackImageData>& tracks);

bool DaoLeadOutP(int32_t sector);
// sector counts from the first image sector; length is the track's image sectors and postgap.
inline bool DaoTrackP(bool marking, int32_t length, int32_t sector) {
  return marking && length - sector <= kPMarkSectors;
}

// Whether the image's sectors can be made into sectors of the track's mode: raw sectors (with
// or without sub-channel after them) for every mode, 2048 bytes of user data for Mode 1,
// 2336-byte sectors for Mode 2.
bool DaoSourceFits(const TTrackImageData& track);
// Where in a sector's 2352 bytes its image bytes are read to: at 0 for raw sectors (sub-channel
// bytes after them land in the block's P-Q, which is written afterwards), at the user data (16)
// for cooked ones, which are then completed in place.
int DaoSourceOffset(int sourceBps);
// The mode byte of a data track's header: 1 for Mode 1, 2 otherwise.
uint8_t DaoModeByte(const TTrackImageData& track);

// Completes a data sector whose image bytes are in place (DaoSourceOffset): sync, header with
// the address, and for cooked sectors the EDC and ECC (Mode 2 Form by the sub-header). A raw
// Mode 1 sector whose header carried another address is encoded anew, since its EDC and ECC
// cover the header. Not scrambled.
void CompleteDaoDataSector(uint8_t* sector, const TTrackImageData& track, int32_t lba);
// A valid data sector of the track's mode with zero user data, for pregaps and postgaps; the
// sector's bytes must be zero on entry. Not scrambled.
void BuildEmptyDaoDataSector(uint8_t* sector, const TTrackImageData& track, int32_t lba);

// The index and running time of each sector of a track as its image and postgap are sent. An
// INDEX 00 held in the image counts down to the INDEX 01 as a generated pregap does; from INDEX
// 01 the time counts up from zero. Past the last index entry its number stays in use.
class DaoTrackClock {
 public:
  explicit DaoTrackClock(const TTrackImageData& track);
  // Moves to the next sector; first call gives sector 0.
  void Next();
  uint8_t Index() const { return index_; }
  int32_t Relative() const { return relative_; }

 private:
  const TTrackImageData& track_;
  int32_t indexZero_;
  int32_t sector_ = -1;
  int32_t entry_ = 0;
  int32_t leftInEntry_ = 0;
  uint8_t index_ = 1;
  int32_t relative_ = 0;
};

}  // namespace kl
