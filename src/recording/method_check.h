// What a recording method cannot put on the disc where the layout places it, checked with the
// other refusals before anything is sent to the recorder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/track_types.h"
#include "scsi/recording_method.h"

namespace kl {

// The reason the layout cannot be burned by `method`, as the box shows it; nothing when it can.
//
// Track-at-once: the recorder starts track 1 at LBA 0 after the 150-sector pause it writes
// itself, and takes nothing from the host before it. Whatever the layout puts between that pause
// and track 1's INDEX 01 — audio held in the file as INDEX 00 (a hidden track) or a longer
// generated pregap — would be lost or would move every track, so it is refused instead.
// Disc-at-once and session-at-once record both.
std::optional<std::string> MethodRefusal(const std::vector<TTrackImageData>& tracks,
                                         RecordingMethod method);

}  // namespace kl
