#include "recording/burn_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/file_io.h"
#include "recording/recording_tables.h"

namespace kl {

std::optional<std::string> BurnRefusal(const std::vector<TTrackImageData>& tracks) {
  if (tracks.size() > static_cast<size_t>(kMaxDiscTracks)) {
    return "Cannot burn: a CD holds at most 99 tracks, and the layout has " +
           std::to_string(tracks.size()) + ".";
  }
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TTrackImageData& track = tracks[i];
    const std::string number = std::to_string(i + 1);
    const TTrackImageData* next = i + 1 < tracks.size() ? &tracks[i + 1] : nullptr;
    if (CompleteShortTrack(track, next).refused) {
      return "Cannot burn: track " + number +
             " is shorter than 4 seconds (300 sectors), which recorders refuse, and cannot be "
             "completed: the next track follows it in the same file.";
    }
    const UniqueFd fd(open(track.FileName.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!fd.IsOpen() || fstat(fd.Fd(), &info) != 0) {
      return "Cannot burn: the image file of track " + number +
             " cannot be read: " + track.FileName + " (" + ErrnoText() + ").";
    }
    if (!S_ISREG(info.st_mode)) {
      return "Cannot burn: the image file of track " + number +
             " is not a file: " + track.FileName + ".";
    }
    const int64_t needed =
        static_cast<int64_t>(track.StartOffset) +
        static_cast<int64_t>(track.SizeInSectors) * static_cast<int64_t>(track.SourceBPS);
    if (info.st_size < needed) {
      return "Cannot burn: the image file of track " + number + " is shorter than the track (" +
             std::to_string(info.st_size) + " bytes, " + std::to_string(needed) +
             " needed): " + track.FileName + ".";
    }
  }
  return std::nullopt;
}

}  // namespace kl
