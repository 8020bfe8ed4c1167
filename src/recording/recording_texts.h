// The log lines and captions the recording threads share. Every line is logged with the
// prefix of the thread that logs it ("Thread1: " or "Thread2: ").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kl {

inline constexpr std::string_view kLogExecuting = "Executing";
inline constexpr std::string_view kLogSettingWriteParameters = "Setting Write Parameters";
inline constexpr std::string_view kLogErrorSettingWriteParameters =
    "Error setting write parameters";
inline constexpr std::string_view kLogReadingDiscInfo = "Reading Disc Info";
inline constexpr std::string_view kLogErrorReadingDiscInfo = "Error reading Disc Info";
inline constexpr std::string_view kLogReadingNextTrackInfo = "Reading Next Track Info";
// After a track-at-once track, when the drive will not say what became of it.
inline constexpr std::string_view kLogErrorReadingTrackInfo = "Error reading track info";
inline constexpr std::string_view kLogStartLba = "Start LBA is ";
inline constexpr std::string_view kLogSynchronizingCache = "Synchronizing Cache";
inline constexpr std::string_view kLogSynchronizeCacheError = "Synchronize Cache Error occurred";
inline constexpr std::string_view kLogWriteErrorCacheDisabled = "Write error (Cache disabled)";
inline constexpr std::string_view kLogSectorsCached = "Sectors cached: ";
inline constexpr std::string_view kLogTotalSectorsToWrite = "Total Sectors to Write: ";
inline constexpr std::string_view kLogTotalSectorsWritten = "Total Sectors Written: ";
inline constexpr std::string_view kLogProcessingTrack = "Processing Track ";
inline constexpr std::string_view kLogErrorProcessingTrack = "Error processing track ";
// The cache writer's Debug line on how often the cache was in a side's way: full (the reader
// waited for the recorder) and empty (the recorder waited for the reader).
inline std::string CacheWaitsLine(int64_t full, int64_t empty) {
  return "Write cache ran full " + std::to_string(full) + " times, empty " + std::to_string(empty) +
         " times";
}
// After a command's sense: the drive answered with a unit attention (6/28, 6/29) in the middle of
// a recording, and what it held unwritten is gone.
inline constexpr std::string_view kLogDriveReset =
    "The drive was reset during the recording: what it had not yet written is lost";
inline constexpr std::string_view kLogClosingSession = "Closing Session";
inline constexpr std::string_view kLogCloseSessionError = "Close Session Error occurred";

// Track Progress captions: "Writing Track 3" without the cache, "Buffering Track 3" with it.
inline constexpr std::string_view kCaptionWritingTrack = "Writing Track ";
inline constexpr std::string_view kCaptionBufferingTrack = "Buffering Track ";

// The setup's closing lines.
inline constexpr std::string_view kLogRecordingAborted = "Recording aborted due to error";
inline constexpr std::string_view kLogRecordingCancelled = "Recording cancelled";
inline constexpr std::string_view kLogRecordingComplete = "Recording complete";
// After the closing line of a run that recorded nothing: a test burn has the recorder go through
// the motions with the laser off, a debug run sends no data at all.
inline constexpr std::string_view kLogTestNothingWritten =
    "This was a test burn: nothing was written to the disc";
inline constexpr std::string_view kLogDebugNothingWritten =
    "This was a debug run: nothing was written to the disc";
inline constexpr std::string_view kLogBeginningTaoBurn = "Beginning TAO Burn";

// The setup's line for a track shorter than four seconds that it completes:
// "Track 1 is 21 sectors long: 279 empty sectors added to reach 4 seconds".
inline std::string ShortTrackCompletedLine(size_t trackNumber, int64_t sectors, int32_t added) {
  return "Track " + std::to_string(trackNumber) + " is " + std::to_string(sectors) +
         " sectors long: " + std::to_string(added) + " empty sectors added to reach 4 seconds";
}

}  // namespace kl
