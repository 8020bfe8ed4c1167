#include "platform/track_file.h"

#include <fcntl.h>

namespace kl {

TrackFile TrackFile::OpenForReading(const std::string& name) {
  return TrackFile(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
}

TrackFile TrackFile::CreateForWriting(const std::string& name) {
  return TrackFile(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

}  // namespace kl
