// Recorders take no track shorter than four seconds. A short track is completed after its data:
// empty sectors of its mode, or silence, that nothing reading its contents reaches (an ISO ends
// at its volume size). That is only harmless where the track is a file of its own or the last
// one: a short track that the next track continues in the same file (a pressed album's
// one-second track) cannot grow without moving every later track, so it is refused instead.
#pragma once

#include <cstdint>

#include "formats/track_types.h"

namespace kl {

inline constexpr int32_t kMinTrackSectors = 300;

struct ShortTrackCompletion {
  int32_t added = 0;     // sectors to record after the track's data (and postgap)
  bool refused = false;  // short, but the next track continues its file
};

// What the track needs: `next` is the track recorded after it, nullptr for the last one. The
// length counted runs from its INDEX 01 to its end, postgap included. The recording setup gives
// a completed track the sectors added as postgap.
ShortTrackCompletion CompleteShortTrack(const TTrackImageData& track, const TTrackImageData* next);

}  // namespace kl
