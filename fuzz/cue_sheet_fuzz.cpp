// libFuzzer target over the cue sheet reader: a sheet is whatever text the user points the
// program at, and the sizes of the images it names decide every offset of its tracks. The
// first four bytes of an input are the size of each image file; the rest is the sheet.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON \
//         -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF
//   cmake --build build-fuzz --target cue_sheet_fuzz
//   mkdir -p build-fuzz/grown/cue_sheet  # new inputs land here, not among the seeds
//   build-fuzz/cue_sheet_fuzz -max_total_time=600 -rss_limit_mb=2048 build-fuzz/grown/cue_sheet \
//       fuzz/corpus/cue_sheet
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/calculations.h"
#include "formats/cue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kl;
  if (size < 4) return 0;
  // Up to 4 GiB, so that the refusal of images too large for a track is reached as well.
  const int64_t imageSize =
      int64_t{data[0]} | int64_t{data[1]} << 8 | int64_t{data[2]} << 16 | int64_t{data[3]} << 24;
  const std::string_view sheet(reinterpret_cast<const char*>(data + 4), size - 4);

  // An image whose name starts with '?' is one the user could not find.
  const CueImageLookup lookup =
      [imageSize](const std::string& name) -> std::optional<CueImageFile> {
    if (name.starts_with('?')) return std::nullopt;
    return CueImageFile{"images/" + name, imageSize};
  };
  std::vector<TTrackList> lists;
  std::string error;
  if (ReadCueSheetText(sheet, "fuzz.cue", lookup, lists, error)) {
    if (!lists.empty()) __builtin_trap();
    return 0;
  }
  if (!error.empty() || lists.empty()) __builtin_trap();

  // Every track describes bytes inside its image, its index entries run forward and add up to
  // its size. A track whose INDEX 00 lies in the previous file has it as its lead piece; that
  // file's list is left empty when the lead was all it held (or the INDEX 00 stood at the very
  // end of it, a gap of nothing), and the next file holds the rest of the track.
  size_t tracks = 0;
  for (size_t l = 0; l < lists.size(); ++l) {
    const TTrackList& list = lists[l];
    if (list.empty() && (l + 1 == lists.size() || lists[l + 1].empty())) __builtin_trap();
    tracks += list.size();
    for (const TTrackImageData& track : list) {
      const int bps = track.SourceBPS;
      if (bps < 1 || bps > kRawWithSubSize) __builtin_trap();
      if (track.IndexCount < 1 || track.IndexCount > kMaxTrackIndexes) __builtin_trap();
      const bool lead = !track.Lead.FileName.empty();
      int64_t leadSectors = 0;
      if (lead) {
        if (!track.HasIndexZero || track.Indexes[0].Number != 0 || track.Lead.Offset < 0 ||
            track.Lead.Bytes < 1 || track.Lead.Offset + track.Lead.Bytes > kMaxImageFileSize) {
          __builtin_trap();
        }
        leadSectors = (track.Lead.Bytes + bps - 1) / bps;
        if (track.Indexes[0].Length != leadSectors) __builtin_trap();
      }
      const int64_t ownSectors = track.SizeInSectors - leadSectors;
      // The file holds the track's bytes; a last part-sector, never a whole one, may be missing.
      if (track.StartOffset < 0 || ownSectors < 0 || track.SizeInBytes > ownSectors * bps ||
          (ownSectors > 0 && track.SizeInBytes <= (ownSectors - 1) * bps) ||
          track.EndOffset != int64_t{track.StartOffset} + track.SizeInBytes ||
          track.EndOffset > kMaxImageFileSize) {
        __builtin_trap();
      }
      int64_t lengths = 0;
      for (int i = 0; i < track.IndexCount; ++i) {
        if (track.Indexes[i].Length < 0) __builtin_trap();
        if (i > (lead ? 1 : 0) && track.Indexes[i].Position < track.Indexes[i - 1].Position) {
          __builtin_trap();
        }
        lengths += track.Indexes[i].Length;
      }
      if (lengths != track.SizeInSectors) __builtin_trap();
    }
  }
  if (tracks > static_cast<size_t>(kMaxCueTracks)) __builtin_trap();
  return 0;
}
