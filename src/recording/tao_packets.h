// What a track-at-once track sends: the user data of its image file in the recorder's cooked
// block format, packet by packet, then its postgap. An INDEX 00 held in the file is not sent
// (the recorder makes its own pregap); a source sector larger than the block is cut down to it.
#pragma once

#include <cstdint>
#include <string>

#include "formats/track_types.h"
#include "recording/packet.h"
#include "recording/track_image_reader.h"

namespace kl {

// The packets carry at most this many source bytes.
inline constexpr int32_t kTaoPacketSourceBytes = 30576;

// The block the recorder takes for the mode: 2048 (Mode 1), 2332 (Mode 2: sub-header and 2324
// bytes), 2352 (audio and any other).
int32_t TaoWrittenSectorSize(TrackMode mode);
// Where a written sector starts inside its source sector: 16 (after sync and header) for a raw
// data sector (2352 bytes, sub-channel after them or not), else 0.
int32_t TaoSourceOffset(const TTrackImageData& track);
// ⌊30576 ÷ source bytes per sector⌋: 13 for 2352 and 2336, 14 for 2048.
int32_t TaoSectorsPerPacket(int32_t sourceBps);
// Turns `count` source sectors at the start of `data` into written sectors, in place: each
// written sector lies at or before its source, so a forward copy never overwrites a source
// still to be read.
void ConvertTaoSectors(uint8_t* data, int32_t count, int32_t sourceBps, int32_t offset,
                       int32_t writtenSize);

class TaoTrackSource {
 public:
  explicit TaoTrackSource(const TTrackImageData& track);

  // The sectors to write: the track's less its INDEX 00 part held in the file, plus its postgap.
  int32_t Size() const { return size_; }
  int32_t SectorsPerPacket() const { return sectorsPerPacket_; }
  // Opens the file after the INDEX 00 part. True on failure, also for a source sector that
  // cannot give the mode's block (FailureLine says why).
  [[nodiscard]] bool Open();
  // Reads the next `sectors` sectors into the packet and converts them: one file read; past
  // the image, postgap sectors of zero user data. True on failure; the packet is then not to
  // be sent.
  [[nodiscard]] bool Fill(TPacket& packet, int32_t lba, int32_t sectors);
  void Close() { reader_.Close(); }
  const std::string& FailureLine() const { return failure_; }

 private:
  const TTrackImageData& track_;
  int32_t imageSize_;
  int32_t size_;
  int32_t filled_ = 0;
  int32_t writtenSize_;
  int32_t offset_;
  int32_t sectorsPerPacket_;
  TrackImageReader reader_;
  std::string failure_;
};

}  // namespace kl
