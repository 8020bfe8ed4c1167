#include "recording/tao_packets.h"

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
  const bool data = track.Mode == TrackMode::kMode1 || track.Mode == TrackMode::kMode2;
  return data && track.SourceBPS == kRawSectorSize ? kDataHeaderBytes : 0;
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
      size_(track.SizeInSectors - IndexZeroLength(track)),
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
  if (reader_.Read(packet.Data.data(), sectors)) {
    failure_ = reader_.FailureLine();
    return true;
  }
  ConvertTaoSectors(packet.Data.data(), sectors, track_.SourceBPS, offset_, writtenSize_);
  return false;
}

}  // namespace kl
