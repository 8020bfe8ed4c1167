// What the recording setup checks before anything is sent to the recorder: a burn that cannot
// finish must be refused while the disc is still blank, not found out halfway through it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/short_tracks.h"
#include "formats/track_types.h"

namespace kl {

inline constexpr int kMaxDiscTracks = 99;

// The reason the layout cannot be burned, as the box shows it; nothing when it can. Every track
// must be of a mode a recorder writes (audio, Mode 1, Mode 2); every image
// file must be present, readable and hold all the bytes its track needs; a track shorter than
// four seconds must be one that can be completed (see short_tracks.h).
std::optional<std::string> BurnRefusal(const std::vector<TTrackImageData>& tracks);

}  // namespace kl
