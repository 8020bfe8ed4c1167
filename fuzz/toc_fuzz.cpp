// libFuzzer target over the readers of a drive's TOC answers: SESSIONINFO, the TOC of format 0
// in both address forms, and the full TOC, each cut to the bytes the drive claims and returned.
// A drive's answer is untrusted; no reader may look outside it, however many tracks it claims.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON \
//         -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF
//   cmake --build build-fuzz --target toc_fuzz
//   build-fuzz/toc_fuzz -max_total_time=60 -rss_limit_mb=2048
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "explorer/toc_parser.h"
#include "scsi/mmc_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kl;
  // The answer as ReadTOC leaves it: a zero-filled buffer holding what came back. The first
  // byte picks how many bytes the drive says it returned.
  if (size == 0) return 0;
  std::array<uint8_t, kTocBufferSize> buffer{};
  const size_t kept = std::min(size - 1, buffer.size());
  std::copy_n(data + 1, kept, buffer.begin());
  const uint32_t transferred = data[0] == 0xFF ? kTocBufferSize : static_cast<uint32_t>(kept);
  const std::span<const uint8_t> answer = TocAnswerBytes(buffer, transferred);
  if (answer.size() > kept && transferred != kTocBufferSize) __builtin_trap();

  (void)ParseSessionInfo(answer);
  for (const bool msf : {true, false}) {
    if (auto toc = ParseTocAnswer(answer, 1, msf)) {
      if (toc->rows.empty() || toc->rows.size() > 99) __builtin_trap();
      EstimateTrackSizes(toc->rows);
      std::vector<bool> selected(toc->rows.size(), true);
      (void)UpdateSelectionTotals(toc->rows, selected);
      for (const TTrackData& row : toc->rows) (void)RowColumnTexts(row, false, true);
    }
  }
  if (auto toc = ParseFullTocAnswer(answer)) {
    if (toc->rows.empty() || toc->rows.size() > 99) __builtin_trap();
    EstimateTrackSizes(toc->rows);
    for (const TTrackData& row : toc->rows) (void)RowColumnTexts(row, true, true);
  }
  return 0;
}
