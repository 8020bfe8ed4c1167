/*
 * Opens a file read-only into an owned descriptor that programs started by exec do not inherit.
 */
#include "platform/track_file.h"

#include <fcntl.h>

namespace kl {

TrackFile TrackFile::OpenForReading(const std::string& name) {
  return TrackFile(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
}

}  // namespace kl
