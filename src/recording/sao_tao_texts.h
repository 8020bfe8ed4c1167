// The log lines of the session-at-once and track-at-once threads that the disc-at-once threads
// do not share (those are in recording_texts.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/track_types.h"

namespace kl {

inline constexpr std::string_view kLogExecutingCacheDisabled = "Executing (Cache disabled)";
inline constexpr std::string_view kLogExecutingCacheEnabled = "Executing (Cache enabled)";
// Session-at-once capitalises it, track-at-once does not.
inline constexpr std::string_view kLogErrorReadingNextTrackInfo = "Error reading next track info";
inline constexpr std::string_view kLogErrorReadingNextTrackInfoTao =
    "error reading next track info";
// Track-at-once: the invisible track is not blank or gives no next writable address.
inline constexpr std::string_view kLogNoWritableTrack =
    "The disc has no blank track to write: the recorder gives no next writable address";
inline constexpr std::string_view kLogSendingCueSheet = "Sending Cue Sheet";
inline constexpr std::string_view kLogErrorSendingCueSheet = "Error sending cue sheet";
inline constexpr std::string_view kLogOriginalSize = "Original Size in Sectors: ";
inline constexpr std::string_view kLogAdjustedSize = "Adjusted Size in Sectors: ";
// "Error processing track 2" + this, when the pregap failed.
inline constexpr std::string_view kLogPauseSuffix = " pause";

// A track whose source sectors cannot give the sectors its method sends: the texts of the cue
// sheet's boxes for Mode 1 and Mode 2, and the same words with the mode's name for any other.
std::string IllegalBpsLine(const TTrackImageData& track);
// "Processing Track 2 Pregap [150 Sectors]"
std::string ProcessingPregapLine(int32_t trackNumber, int32_t sectors);
// "Processing Track 2  [Mode1]  [300 Sectors]"
std::string ProcessingTrackLine(int32_t trackNumber, std::string_view mode, int32_t sectors);
// The boxes of a layout track-at-once cannot record (the recorder writes only its own pause
// before the first track): audio held before the track's INDEX 01, and a longer pregap.
std::string TaoHiddenTrackRefusal(int trackNumber, int32_t sectors);
std::string TaoFirstPregapRefusal(int trackNumber, int32_t sectors);
// The Debug line of an uncached packet: "w  LBA: 0-27  s:27 b:63504 sw:0".
std::string PacketLineUncached(int32_t lba, int32_t sectors, int32_t bytes, int64_t written);
// The Debug line of a cached writer: "w  LBA: 0 to 13  s:13 b:26624 sw:13".
std::string PacketLineCached(int32_t lba, int32_t sectors, int32_t bytes, int64_t written);

}  // namespace kl
