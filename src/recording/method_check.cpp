/*
 * Refuses track-at-once layouts by looking at the first track alone; other methods and an empty
 * layout pass.
 */
#include "recording/method_check.h"

#include "formats/calculations.h"
#include "recording/recording_tables.h"
#include "recording/sao_tao_texts.h"

namespace kl {

std::optional<std::string> MethodRefusal(const std::vector<TTrackImageData>& tracks,
                                         RecordingMethod method) {
  if (method != RecordingMethod::kTrackAtOnce || tracks.empty()) return std::nullopt;
  const TTrackImageData& first = tracks.front();
  if (const int32_t held = IndexZeroLength(first); held > 0) {
    return TaoHiddenTrackRefusal(1, held);
  }
  // A pregap of exactly kMsfOffset passes; only the excess is refused and reported.
  if (const int32_t longer = first.Pregap - kMsfOffset; longer > 0) {
    return TaoFirstPregapRefusal(1, longer);
  }
  return std::nullopt;
}

}  // namespace kl
