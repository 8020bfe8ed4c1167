// The log lines and captions of the disc-at-once threads (with the prefix of the thread that
// logs them). The lines shared with the other methods are in recording_texts.h.
#pragma once

#include <string_view>

namespace kl {

inline constexpr std::string_view kLogProcessingLeadIn = "Processing Lead-in";
inline constexpr std::string_view kLogProcessingLeadOut = "Processing Lead-out";
inline constexpr std::string_view kLogErrorProcessingLeadIn = "Error processing Lead-in";
inline constexpr std::string_view kLogErrorProcessingLeadOut = "Error processing Lead-out";
// "Error processing track 3 pause"
inline constexpr std::string_view kLogPauseSuffix = " pause";
// "Processing Track 3 Pause [150 Sectors]"
inline constexpr std::string_view kLogPauseOpen = " Pause [";
// "Processing Track 3  [Mode1]  [1000 Sectors]"
inline constexpr std::string_view kLogTrackModeOpen = "  [";
inline constexpr std::string_view kLogTrackModeClose = "]  [";
inline constexpr std::string_view kLogSectorsClose = " Sectors]";

inline constexpr std::string_view kLogNoTracks = "No tracks to record";
// A disc whose disc information gives no room for a lead-in before -151 (followed by the
// address).
inline constexpr std::string_view kLogNoUsableLeadIn =
    "The disc has no usable lead-in for disc-at-once: lead-in start ";
// A track whose image sectors cannot be made into sectors of its mode: "Track 2: 2336 bytes per
// sector cannot be recorded as Mode1".
inline constexpr std::string_view kLogTrackWord = "Track ";
inline constexpr std::string_view kLogBytesPerSectorMismatch =
    " bytes per sector cannot be recorded as ";

inline constexpr std::string_view kCaptionWritingLeadIn = "Writing Lead-in";
inline constexpr std::string_view kCaptionBufferingLeadIn = "Buffering Lead-in";
inline constexpr std::string_view kCaptionWritingLeadOut = "Writing Lead-out";
inline constexpr std::string_view kCaptionBufferingLeadOut = "Buffering Lead-out";

}  // namespace kl
