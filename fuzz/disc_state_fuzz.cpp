// libFuzzer target over the description of an emulated disc (disc.txt): the folder may have
// been edited or damaged, and every reader of the state relies on what the parse lets through.
// What parses must come back the same through the text the drive writes.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON \
//         -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF
//   cmake --build build-fuzz --target disc_state_fuzz
//   mkdir -p build-fuzz/grown/disc_state  # new inputs land here, not among the seeds
//   build-fuzz/disc_state_fuzz -max_total_time=600 -rss_limit_mb=2048 build-fuzz/grown/disc_state \
//       fuzz/corpus/disc_state
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vdrive/disc_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kl::vdrive;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DiscState state;
  std::string error;
  if (ParseDiscState(text, state, error)) {
    if (error.empty() || !(state == DiscState{})) __builtin_trap();
    return 0;
  }

  DiscState again;
  if (ParseDiscState(SerializeDiscState(state), again, error) || !(again == state)) {
    __builtin_trap();
  }

  // What the drive asks of a state it was given: tracks in order that do not overlap, each
  // session ending where its last track does.
  for (const DiscTrack& track : state.tracks) {
    if (!(track.first <= track.start && track.start < track.end) || track.number < 1 ||
        track.number > 99 || track.session < 1 || track.session > state.OpenSession() ||
        state.FindTrack(track.number) != &track || state.TrackAt(track.start) != &track) {
      __builtin_trap();
    }
  }
  for (const DiscSession& session : state.sessions) {
    const int last = state.LastTrackOf(session.number);
    if (state.FirstTrackOf(session.number) == 0 || state.FindTrack(last)->end != session.leadOut) {
      __builtin_trap();
    }
  }
  if (state.NextLeadInStart() >= state.NextProgramStart()) __builtin_trap();
  (void)state.OpenTrackCount();
  return 0;
}
