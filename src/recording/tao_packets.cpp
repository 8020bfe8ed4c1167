#include "recording/tao_packets.h"

#include <algorithm>
#include <cstring>

#include "formats/calculations.h"
#include "recording/recording_tables.h"
#include "recording/sao_tao_texts.h"

namespace kl {

namespace {
constexpr int32_t kMode2WrittenSize = 2332;
constexpr int32_t kDataHeaderBytes = 16;
}  // namespace

int32_t TaoWrittenSectorSize(TrackMode mode) {
  switch (mode) {
    case TrackMode::kMode1:
      return kMode1UserSize;
    case TrackMode::kMode2:
      return kMode2WrittenSize;
    case TrackMode::kAudio:
    case TrackMode::kOther:
      break;
  }
  return kRawSectorSize;
}

int32_t TaoSourceOffset(const TTrackImageData& track) {
  // A raw source (2352 bytes, or more with sub-channel after them) starts with sync and header.
  const bool data = track.Mode == TrackMode::kMode1 || track.Mode == TrackMode::kMode2;
  return data && RawSource(track) ? kDataHeaderBytes : 0;
}

int32_t TaoSectorsPerPacket(int32_t sourceBps) {
  return sourceBps > 0 ? kTaoPacketSourceBytes / sourceBps : 0;
}

void ConvertTaoSectors(uint8_t* data, int32_t count, int32_t sourceBps, int32_t offset,
                       int32_t writtenSize) {
  if (sourceBps == writtenSize) return;
  for (int32_t i = 0; i < count; ++i) {
    std::memmove(data + static_cast<size_t>(i) * writtenSize,
                 data + static_cast<size_t>(i) * sourceBps + offset, writtenSize);
  }
}

TaoTrackSource::TaoTrackSource(const TTrackImageData& track)
    : track_(track),
      imageSize_(track.SizeInSectors - IndexZeroLength(track)),
      size_(imageSize_ + std::max(track.Postgap, 0)),
      writtenSize_(TaoWrittenSectorSize(track.Mode)),
      offset_(TaoSourceOffset(track)),
      sectorsPerPacket_(TaoSectorsPerPacket(track.SourceBPS)) {}

bool TaoTrackSource::Open() {
  // A source sector that cannot give a whole block would send bytes of the next sector or
  // bytes that were never read.
  if (sectorsPerPacket_ < 1 || offset_ + writtenSize_ > track_.SourceBPS) {
    failure_ = IllegalBpsLine(track_);
    return true;
  }
  if (reader_.Open(track_, IndexZeroLength(track_))) {
    failure_ = reader_.FailureLine();
    return true;
  }
  return false;
}

bool TaoTrackSource::Fill(TPacket& packet, int32_t lba, int32_t sectors) {
  packet.Lba = lba;
  packet.SectorCount = sectors;
  packet.ByteCount = sectors * writtenSize_;
  const int32_t fromImage = std::clamp(imageSize_ - filled_, 0, sectors);
  if (fromImage > 0 && reader_.Read(packet.Data.data(), fromImage)) {
    failure_ = reader_.FailureLine();
    return true;
  }
  ConvertTaoSectors(packet.Data.data(), fromImage, track_.SourceBPS, offset_, writtenSize_);
  // The postgap: zero user data, from which the recorder makes empty sectors of the track's
  // mode (silence for audio).
  std::memset(packet.Data.data() + static_cast<size_t>(fromImage) * writtenSize_, 0,
              static_cast<size_t>(sectors - fromImage) * writtenSize_);
  filled_ += sectors;
  return false;
}

}  // namespace kl
