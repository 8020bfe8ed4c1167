// The session-at-once cue sheet as the recorder checks and follows it: the regions of the
// disc from the first pregap to the lead-out, each with its track, index and data form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scsi/sense_info.h"
#include "vdrive/disc_codes.h"
#include "vdrive/disc_state.h"
#include "vdrive/sector_build.h"

namespace kl::vdrive {

struct CueRegion {
  int32_t start = 0;  // first block
  int32_t end = 0;    // first block after it
  uint8_t control = 0;
  int track = 0;
  int index = 0;
  HostForm form = HostForm::kAudio;
  int hostBytes = 0;  // bytes the host sends per block
};

struct CuePlan {
  std::vector<CueRegion> regions;  // contiguous from -150 to the lead-out
  std::vector<DiscTrack> tracks;   // session 0 until the session is recorded
  int32_t leadOut = 0;
  DiscCodes codes;  // catalogue number and ISRCs, which the drive puts into the Q sub-channel
};

inline constexpr size_t kMaxCueSheetBytes = 8 * 1024;

// Checks a cue sheet of `size` bytes (a multiple of 8) as a recorder does; returns kSenseNone
// and fills plan when it is accepted, else the sense of the refusal. Some recorders refuse an
// INDEX 00 of no length (refuseEmptyPregap).
TSenseInfo ParseCueSheet(const uint8_t* sheet, size_t size, int32_t leadOutLimit,
                         int minTrackBlocks, CuePlan& plan, bool refuseEmptyPregap = false);

}  // namespace kl::vdrive
