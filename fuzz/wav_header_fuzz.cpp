// libFuzzer target over the WAV reader and the probe of a track file's content: an audio track's
// file is the user's, and the chunk sizes it declares decide where the program reads its audio
// from.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON \
//         -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF
//   cmake --build build-fuzz --target wav_header_fuzz
//   mkdir -p build-fuzz/grown/wav_header  # new inputs land here, not among the seeds
//   build-fuzz/wav_header_fuzz -max_total_time=600 -rss_limit_mb=2048 build-fuzz/grown/wav_header \
//       fuzz/corpus/wav_header
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/track_file_probe.h"
#include "formats/windows_wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kl;
  const int64_t fileSize = static_cast<int64_t>(size);
  // Any file: a region inside it, or a reason.
  const TrackFileProbe probe =
      ProbeTrackFile("fuzz.wav", fileSize, [data, fileSize](int64_t pos, std::span<uint8_t> out) {
        if (pos < 0 || pos > fileSize || static_cast<int64_t>(out.size()) > fileSize - pos) {
          return false;
        }
        std::copy_n(data + pos, out.size(), out.begin());
        return true;
      });
  if (probe.region.has_value() == !probe.error.empty()) __builtin_trap();
  if (probe.region && (probe.region->offset < 0 || probe.region->size < 0 ||
                       probe.region->size > fileSize - probe.region->offset)) {
    __builtin_trap();
  }

  const WavReadResult result = ParseWavAudio("fuzz.wav", std::span<const uint8_t>(data, size));
  if (result.audio.has_value() == !result.error.empty()) __builtin_trap();
  if (!result.audio) return 0;
  // The audio lies inside the file, behind the RIFF header and a format chunk at least, and the
  // probe finds the same.
  const WavAudio& audio = *result.audio;
  if (audio.dataOffset < 44 || audio.dataSize < 0 || audio.dataOffset > fileSize ||
      audio.dataSize > fileSize - audio.dataOffset) {
    __builtin_trap();
  }
  if (!probe.region || !probe.region->wav || probe.region->offset != audio.dataOffset ||
      probe.region->size != audio.dataSize) {
    __builtin_trap();
  }
  return 0;
}
