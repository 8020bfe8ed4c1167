// libFuzzer target over the readers of drive answers: mode pages, INQUIRY data, disc and track
// information, sense data, and the write parameters page built from a drive's own page. Every
// answer is untrusted; none of them may read outside the bytes it was given.
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKL_FUZZ=ON \
//         -DKL_WITH_QT=OFF -DKL_WITH_BENCH=OFF
//   cmake --build build-fuzz --target drive_pages_fuzz
//   build-fuzz/drive_pages_fuzz -max_total_time=60 -rss_limit_mb=2048
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "scsi/drive_pages.h"
#include "scsi/sg_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kl;
  const std::span<const uint8_t> answer(data, size);

  (void)FindModePage(answer, kCapabilitiesPage);
  (void)FindModePage(answer, kWriteParametersPage);
  TDriveData drive;
  if (ReadCapabilitiesPage(answer, drive) && drive.LoadingMechanism.size() != 3) __builtin_trap();
  if (auto inquiry = ParseInquiry(answer); inquiry && inquiry->VendorId.size() > 8) {
    __builtin_trap();
  }
  if (auto disc = ParseDiscInformation(answer); disc && disc->ReturnedLength > size) {
    __builtin_trap();
  }
  if (auto track = ParseTrackInformation(answer); track && track->ReturnedLength > size) {
    __builtin_trap();
  }
  (void)FixedFormatSense(answer);

  // The drive's page 05h as the scan keeps it: the bytes that came back, the rest zero.
  const size_t kept = std::min(size, drive.WriteParameters.size());
  std::copy_n(data, kept, drive.WriteParameters.begin());
  drive.WriteParametersLength = static_cast<uint16_t>(kept);
  for (const RecordingMethod method :
       {RecordingMethod::kDiscAtOnce, RecordingMethod::kSessionAtOnce,
        RecordingMethod::kTrackAtOnce}) {
    auto list = BuildWriteParametersList(drive, method, TrackMode::kMode2, SessionFormat::kCdRomXa,
                                         true, true);
    if (list && (list->listLength > list->bytes.size() || list->bytes[8] != kWriteParametersPage)) {
      __builtin_trap();
    }
  }
  return 0;
}
