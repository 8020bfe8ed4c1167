#include "recording/burn_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_io.h"
#include "recording/recording_tables.h"
#include "recording/setup_texts.h"

namespace kl {

namespace {

// The file must be a readable file that holds `needed` bytes (a last part-sector of a track is
// completed with silence as it is written, so only the bytes the track holds count).
std::optional<std::string> FileRefusal(const std::string& number, const std::string& fileName,
                                       int64_t needed) {
  const UniqueFd fd(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!fd.IsOpen() || fstat(fd.Fd(), &info) != 0) {
    return "Cannot burn: the image file of track " + number + " cannot be read: " + fileName +
           " (" + ErrnoText() + ").";
  }
  if (!S_ISREG(info.st_mode)) {
    return "Cannot burn: the image file of track " + number + " is not a file: " + fileName + ".";
  }
  if (info.st_size < needed) {
    return "Cannot burn: the image file of track " + number + " is shorter than the track (" +
           std::to_string(info.st_size) + " bytes, " + std::to_string(needed) +
           " needed): " + fileName + ".";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> BurnRefusal(const std::vector<TTrackImageData>& tracks) {
  if (tracks.size() > static_cast<size_t>(kMaxDiscTracks)) {
    return "Cannot burn: a CD holds at most 99 tracks, and the layout has " +
           std::to_string(tracks.size()) + ".";
  }
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TTrackImageData& track = tracks[i];
    const std::string number = std::to_string(i + 1);
    const TTrackImageData* next = i + 1 < tracks.size() ? &tracks[i + 1] : nullptr;
    // Audio, Mode 1 and Mode 2 have block types of their own; a cue sheet's other modes (CDG,
    // a word the program does not know) would be sent as something they are not.
    if (track.Mode == TrackMode::kOther) return TrackModeNotWrittenBox(i + 1, track.ModeWord);
    if (CompleteShortTrack(track, next).refused) {
      return "Cannot burn: track " + number +
             " is shorter than 4 seconds (300 sectors), which recorders refuse, and cannot be "
             "completed: the next track follows it in the same file.";
    }
    if (auto refusal = FileRefusal(number, track.FileName,
                                   int64_t{track.StartOffset} + int64_t{track.SizeInBytes})) {
      return refusal;
    }
    if (!track.Lead.FileName.empty() && track.Lead.Bytes > 0) {
      if (auto refusal =
              FileRefusal(number, track.Lead.FileName, track.Lead.Offset + track.Lead.Bytes)) {
        return refusal;
      }
    }
  }
  return std::nullopt;
}

}  // namespace kl
