// libFuzzer target over the faults file of a disc folder (faults.txt): hand-written, so anything
// may be in it, and every number it lets through ends up in the emulated drive's answers.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON \
//         -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF
//   cmake --build build-fuzz --target drive_faults_fuzz
//   mkdir -p build-fuzz/grown/drive_faults  # new inputs land here, not among the seeds
//   build-fuzz/drive_faults_fuzz -max_total_time=600 -rss_limit_mb=2048 \
//       build-fuzz/grown/drive_faults fuzz/corpus/drive_faults
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vdrive/drive_faults.h"

namespace {

bool SenseOutOfRange(const kl::TSenseInfo& sense) {
  return sense.SenseKey > 0x0F;
}

bool SenseOutOfRange(const std::optional<kl::TSenseInfo>& sense) {
  return sense && SenseOutOfRange(*sense);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kl::vdrive;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DriveFaults faults;
  faults.bufferKiB = -1;  // a refused file leaves the faults as they were
  std::string error;
  if (ParseDriveFaults(text, faults, error)) {
    if (error.empty() || faults.bufferKiB != -1) __builtin_trap();
    return 0;
  }

  // Every value within the range the file's lines allow.
  constexpr int64_t kMaxLba = 500000;
  if (faults.notReadyCommands < 0 || faults.notReadyCommands > 1000000 || faults.notReadyMs < 0 ||
      faults.notReadyMs > 3600000 || faults.bufferKiB < 0 || faults.bufferKiB > 65535 ||
      faults.minTrackBlocks < 0 || faults.minTrackBlocks > kMaxLba ||
      (faults.writeMethods & ~kAllMethods) != 0) {
    __builtin_trap();
  }
  for (const WriteFault& fault : faults.writeErrors) {
    if (fault.lba < -50000 || fault.lba > kMaxLba || SenseOutOfRange(fault.sense)) __builtin_trap();
  }
  for (const UnreadableRange& range : faults.unreadable) {
    if (range.lba < -150 || range.lba > kMaxLba || range.count < 1 || range.count > kMaxLba ||
        SenseOutOfRange(range.sense)) {
      __builtin_trap();
    }
  }
  if (SenseOutOfRange(faults.modeSelectFailure) || SenseOutOfRange(faults.cueSheetFailure) ||
      SenseOutOfRange(faults.syncCacheFailure) || SenseOutOfRange(faults.closeTrackFailure) ||
      SenseOutOfRange(faults.closeSessionFailure) || SenseOutOfRange(faults.runOutSense) ||
      SenseOutOfRange(faults.linkSense) || SenseOutOfRange(faults.pastEndSense)) {
    __builtin_trap();
  }
  return 0;
}
