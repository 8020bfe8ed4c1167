#include "formats/short_tracks.h"

#include <algorithm>

namespace kl {
namespace {

// The next track's sectors come from this track's file, after this track's own (or its INDEX 00
// part does): growing this track would move them.
bool ContinuesFile(const TTrackImageData& track, const TTrackImageData& next) {
  if (!next.Lead.FileName.empty() && next.Lead.FileName == track.FileName) return true;
  return next.FileName == track.FileName && next.StartOffset > track.StartOffset;
}

}  // namespace

ShortTrackCompletion CompleteShortTrack(const TTrackImageData& track, const TTrackImageData* next) {
  const int32_t indexZero =
      track.HasIndexZero && track.IndexCount > 0 ? track.Indexes[0].Length : 0;
  const int64_t length =
      int64_t{track.SizeInSectors} - indexZero + std::max<int32_t>(track.Postgap, 0);
  if (length >= kMinTrackSectors) return {};
  if (next != nullptr && ContinuesFile(track, *next)) return {0, true};
  return {static_cast<int32_t>(kMinTrackSectors - length), false};
}

}  // namespace kl
