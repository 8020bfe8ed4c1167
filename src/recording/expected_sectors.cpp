/*
 * Rebuilds from a track's image the 2352-byte sectors its burned copy should hold. VerifiedPartOf
 * picks the range, Open places the reader at its start, and successive Read calls go on from
 * there.
 */
#include "recording/expected_sectors.h"

#include <algorithm>
#include <cstring>

#include "formats/calculations.h"
#include "recording/dao_sector.h"
#include "recording/recording_tables.h"
#include "scsi/drive_pages.h"

namespace kl {

VerifiedPart VerifiedPartOf(const TTrackImageData& track, RecordingMethod method) {
  const int32_t indexZero = IndexZeroLength(track);
  VerifiedPart part;
  // With 150 INDEX 00 sectors in a 1000-sector image, track-at-once gives first 150, count 850,
  // offset 0; other methods give 0, 1000 and -150.
  part.first = method == RecordingMethod::kTrackAtOnce ? indexZero : 0;
  part.count = std::max(0, track.SizeInSectors - part.first);
  part.lbaOffset = part.first - indexZero;
  return part;
}

bool ExpectedSectors::Open(const TTrackImageData& track, const VerifiedPart& part) {
  track_ = track;
  return reader_.Open(track_, part.first);
}

bool ExpectedSectors::Read(uint8_t* out, int32_t count, int32_t lba) {
  const size_t stride = kRawSectorSize;
  const int offset = DaoSourceOffset(track_.SourceBPS);
  const size_t keep = std::min<size_t>(static_cast<size_t>(track_.SourceBPS), kRawSectorSize);
  // Bytes the image does not supply stay zero, also in audio.
  std::memset(out, 0, static_cast<size_t>(count) * stride);
  if (reader_.ReadSectors(out + offset, stride, count, keep)) return true;
  // Every track but audio is written as data (TrackCtlAdr), a cue sheet's own mode included.
  if (track_.Mode == TrackMode::kAudio) return false;
  for (int32_t i = 0; i < count; ++i) {
    CompleteDaoDataSector(out + static_cast<size_t>(i) * stride, track_, lba + i);
  }
  return false;
}

}  // namespace kl
