// The lines of the verification after a burn, each defined once for the window, the command
// line and the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kl {

inline constexpr std::string_view kOperationVerifying = "[Verifying]";
inline constexpr std::string_view kTitleVerify = "Verify [";
inline constexpr std::string_view kLogVerifying = "Verifying";
inline constexpr std::string_view kCaptionVerifyingTrack = "Verifying Track ";
inline constexpr std::string_view kLogVerifySkipped =
    "Verify skipped: a test or debug burn records nothing";
inline constexpr std::string_view kLogVerifyCancelled = "Verify cancelled";
inline constexpr std::string_view kLogVerifyNoToc =
    "Verify: the disc's table of contents does not list the tracks recorded";

// "Verify: 1234 sectors compared, all equal"
inline std::string VerifyEqualLine(int64_t sectors) {
  return "Verify: " + std::to_string(sectors) + " sectors compared, all equal";
}
// "Verify: first difference at LBA 300; 2 sectors differ" ("1 sector differs")
inline std::string VerifyDifferenceLine(int64_t firstLba, int64_t sectors) {
  return "Verify: first difference at LBA " + std::to_string(firstLba) + "; " +
         std::to_string(sectors) + (sectors == 1 ? " sector differs" : " sectors differ");
}
// "Verify: read error at LBA 300: 03/11/00 (all hex) Unrecovered read error"
inline std::string VerifyReadErrorLine(int64_t lba, std::string_view senseHex,
                                       std::string_view description) {
  return "Verify: read error at LBA " + std::to_string(lba) + ": " + std::string(senseHex) + " " +
         std::string(description);
}
// "Verify: Unable to read FILE at byte N: REASON"
inline std::string VerifyImageErrorLine(std::string_view failure) {
  return "Verify: " + std::string(failure);
}

}  // namespace kl
