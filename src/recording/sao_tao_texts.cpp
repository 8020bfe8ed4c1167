/*
 * Builds the log lines and refusal messages for session-at-once and track-at-once recordings. The
 * functions only join their arguments to fixed wording and keep no state, so the caller must pass
 * the numbers in the sense the wording gives them.
 */
#include "recording/sao_tao_texts.h"

#include "recording/recording_tables.h"
#include "recording/recording_texts.h"

namespace kl {

// Mode 1 and Mode 2 share their wording with the cue sheet's error boxes; other modes are named by
// TrackModeName.
std::string IllegalBpsLine(const TTrackImageData& track) {
  if (track.Mode == TrackMode::kMode1) return std::string(kIllegalBpsMode1);
  if (track.Mode == TrackMode::kMode2) return std::string(kIllegalBpsMode2);
  return "Illegal BPS detected for " + std::string(TrackModeName(track)) + " track";
}

// Track 3 with 150 sectors gives "Processing Track 3 Pregap [150 Sectors]".
std::string ProcessingPregapLine(int32_t trackNumber, int32_t sectors) {
  return std::string(kLogProcessingTrack) + std::to_string(trackNumber) + " Pregap [" +
         std::to_string(sectors) + " Sectors]";
}

std::string ProcessingTrackLine(int32_t trackNumber, std::string_view mode, int32_t sectors) {
  return std::string(kLogProcessingTrack) + std::to_string(trackNumber) + "  [" +
         std::string(mode) + "]  [" + std::to_string(sectors) + " Sectors]";
}

// The second address is one past the packet's last sector: 32 sectors from -150 show as
// "-150--118". The sum is made in 64 bits so that it cannot overflow.
std::string PacketLineUncached(int32_t lba, int32_t sectors, int32_t bytes, int64_t written) {
  return "w  LBA: " + std::to_string(lba) + "-" + std::to_string(int64_t{lba} + sectors) +
         "  s:" + std::to_string(sectors) + " b:" + std::to_string(bytes) +
         " sw:" + std::to_string(written);
}

// Differs from the uncached line only in " to " between the addresses: "-150 to -118".
std::string PacketLineCached(int32_t lba, int32_t sectors, int32_t bytes, int64_t written) {
  return "w  LBA: " + std::to_string(lba) + " to " + std::to_string(int64_t{lba} + sectors) +
         "  s:" + std::to_string(sectors) + " b:" + std::to_string(bytes) +
         " sw:" + std::to_string(written);
}

std::string TaoHiddenTrackRefusal(int trackNumber, int32_t sectors) {
  return "Cannot burn track-at-once: track " + std::to_string(trackNumber) + " holds " +
         std::to_string(sectors) +
         " sectors before its INDEX 01 in its image file (a hidden track), which track-at-once "
         "cannot record. Burn it disc-at-once or session-at-once.";
}

// `sectors` is the excess over the pause, not the whole pregap: at 75 sectors a second the pause
// is 150, so a pregap of 200 is passed as 50.
std::string TaoFirstPregapRefusal(int trackNumber, int32_t sectors) {
  return "Cannot burn track-at-once: track " + std::to_string(trackNumber) + " has a pregap " +
         std::to_string(sectors) +
         " sectors longer than the disc's two-second pause, which track-at-once cannot record. "
         "Burn it disc-at-once or session-at-once.";
}

}  // namespace kl
