#include "recording/track_image_reader.h"

#include <fcntl.h>

#include <cerrno>

namespace kl {

bool TrackImageReader::Open(const std::string& fileName, int64_t offset) {
  fileName_ = fileName;
  offset_ = offset;
  fd_ = UniqueFd(open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd_.IsOpen()) {
    failure_ = "Unable to open " + fileName + ": " + ErrnoText();
    return true;
  }
  // Tell the kernel the file is read once from front to back: read-ahead keeps up with any
  // recorder.
  (void)posix_fadvise(fd_.Fd(), offset, 0, POSIX_FADV_SEQUENTIAL);
  return false;
}

bool TrackImageReader::Read(uint8_t* buffer, size_t size) {
  if (!fd_.IsOpen()) {
    failure_ = "Unable to read " + fileName_ + ": the file is not open";
    return true;
  }
  errno = 0;
  const int64_t got = ReadAt(fd_.Fd(), buffer, size, offset_);
  if (got < 0 || static_cast<size_t>(got) != size) {
    const std::string reason =
        got < 0 ? ErrnoText() : "the file ends " + std::to_string(got) + " bytes further on";
    failure_ =
        "Unable to read " + fileName_ + " at byte " + std::to_string(offset_) + ": " + reason;
    return true;
  }
  offset_ += got;
  return false;
}

}  // namespace kl
