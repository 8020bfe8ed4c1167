/*
 * Keeps the sector position between calls, so that successive reads continue where the last one
 * ended, and turns the reader's errors into the text of the failure line.
 */
#include "recording/track_image_reader.h"

namespace kl {

bool TrackImageReader::Open(const TTrackImageData& track, int64_t firstSector) {
  bps_ = static_cast<size_t>(track.SourceBPS);
  next_ = firstSector;
  if (const auto failure = reader_.Open(track)) {
    failure_ = TrackOpenErrorText(*failure);
    open_ = false;
    return true;
  }
  open_ = true;
  return false;
}

bool TrackImageReader::ReadSectors(uint8_t* first, size_t stride, int count) {
  return ReadSectors(first, stride, count, bps_);
}

bool TrackImageReader::ReadSectors(uint8_t* first, size_t stride, int count, size_t keep) {
  if (!open_) {
    failure_ = "Unable to read: the track's file is not open";
    return true;
  }
  if (const auto error = reader_.ReadSectors(next_, count, first, stride, keep)) {
    failure_ = TrackReadErrorText(*error);
    return true;
  }
  // Moved on only once the whole run was read: a failed call leaves the position as it was.
  next_ += count;
  return false;
}

}  // namespace kl
