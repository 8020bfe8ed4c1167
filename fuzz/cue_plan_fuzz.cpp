// libFuzzer target over the emulated recorder's check of a SEND CUE SHEET: the sheet comes from
// whatever program drives the emulated drive, and the plan it yields decides where every block
// of a session-at-once recording goes.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON \
//         -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF
//   cmake --build build-fuzz --target cue_plan_fuzz
//   mkdir -p build-fuzz/grown/cue_plan  # new inputs land here, not among the seeds
//   build-fuzz/cue_plan_fuzz -max_total_time=600 -rss_limit_mb=2048 build-fuzz/grown/cue_plan \
//       fuzz/corpus/cue_plan
#include <cstddef>
#include <cstdint>

#include "vdrive/cue_plan.h"

namespace {

using namespace kl::vdrive;

// Regions back to back from the first pregap to the lead-out, tracks numbered in order, each
// one's blocks inside the regions and at least `minTrackBlocks` long.
void CheckPlan(const CuePlan& plan, int32_t leadOutLimit, int minTrackBlocks) {
  if (plan.regions.empty() || plan.tracks.empty()) __builtin_trap();
  if (plan.regions.front().start != kFirstSlotLba || plan.regions.back().end != plan.leadOut ||
      plan.leadOut > leadOutLimit) {
    __builtin_trap();
  }
  for (size_t r = 0; r < plan.regions.size(); ++r) {
    const CueRegion& region = plan.regions[r];
    if (region.start >= region.end) __builtin_trap();
    if (r > 0 && region.start != plan.regions[r - 1].end) __builtin_trap();
    if (region.hostBytes != 2048 && region.hostBytes != 2336 && region.hostBytes != 2352) {
      __builtin_trap();
    }
    if (region.track < 1 || region.track > 99 || region.index < 0 || region.index > 99) {
      __builtin_trap();
    }
  }
  for (size_t t = 0; t < plan.tracks.size(); ++t) {
    const DiscTrack& track = plan.tracks[t];
    if (!(track.first <= track.start && track.start < track.end) ||
        track.end - track.start < minTrackBlocks) {
      __builtin_trap();
    }
    if (t == 0 && (track.first != kFirstSlotLba || track.start < 0)) __builtin_trap();
    if (t > 0 &&
        (track.number != plan.tracks[t - 1].number + 1 || track.first != plan.tracks[t - 1].end)) {
      __builtin_trap();
    }
  }
  if (plan.tracks.back().end != plan.leadOut) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The drive refuses a sheet that is empty, too long or not whole entries before the check.
  size -= size % 8;
  if (size == 0 || size > kMaxCueSheetBytes) return 0;
  // Once as the drive checks by default, once without the shortest-track rule, on the larger
  // blank.
  for (const int minTrackBlocks : {300, 0}) {
    CuePlan plan;
    if (ParseCueSheet(data, size, kAtipLeadOut80, minTrackBlocks, plan) == kl::kSenseNone) {
      CheckPlan(plan, kAtipLeadOut80, minTrackBlocks);
    } else if (!plan.regions.empty() || !plan.tracks.empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
