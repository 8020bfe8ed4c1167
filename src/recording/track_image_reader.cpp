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
  return ReadSectors(buffer, size, size, 1);
}

bool TrackImageReader::ReadSectors(uint8_t* first, size_t size, size_t stride, int count) {
  if (!fd_.IsOpen()) {
    failure_ = "Unable to read " + fileName_ + ": the file is not open";
    return true;
  }
  parts_.resize(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    parts_[static_cast<size_t>(k)] = {first + static_cast<size_t>(k) * stride, size};
  }
  const size_t wanted = size * static_cast<size_t>(count);
  // preadv may stop short (a signal, a pipe); only the end of the file ends the reading.
  int64_t got = 0;
  size_t part = 0;
  while (static_cast<size_t>(got) < wanted) {
    errno = 0;
    const ssize_t n = preadv(fd_.Fd(), parts_.data() + part, static_cast<int>(parts_.size() - part),
                             offset_ + got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) got = -1;
      break;
    }
    got += n;
    // Step over the parts filled and trim the one filled in part.
    size_t left = static_cast<size_t>(n);
    while (part < parts_.size() && left >= parts_[part].iov_len) {
      left -= parts_[part].iov_len;
      ++part;
    }
    if (left > 0) {
      parts_[part].iov_base = static_cast<uint8_t*>(parts_[part].iov_base) + left;
      parts_[part].iov_len -= left;
    }
  }
  if (got < 0 || static_cast<size_t>(got) != wanted) {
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
