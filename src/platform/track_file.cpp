#include "platform/track_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kl {

TrackFile::~TrackFile() {
  Close();
}

TrackFile& TrackFile::operator=(TrackFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

TrackFile TrackFile::OpenForReading(const std::string& name) {
  return TrackFile(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
}

TrackFile TrackFile::CreateForWriting(const std::string& name) {
  return TrackFile(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

int TrackFile::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool TrackFile::Close() {
  if (fd_ < 0) return false;
  const int result = ::close(fd_);
  fd_ = -1;
  return result != 0;
}

int64_t ReadAt(int fd, uint8_t* buffer, size_t size, int64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got =
        ::pread(fd, buffer + done, size - done, offset + static_cast<int64_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

bool WriteAt(int fd, const uint8_t* buffer, size_t size, int64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t put =
        ::pwrite(fd, buffer + done, size - done, offset + static_cast<int64_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return true;
    }
    if (put == 0) {
      errno = ENOSPC;
      return true;
    }
    done += static_cast<size_t>(put);
  }
  return false;
}

std::string ErrnoText() {
  return std::strerror(errno);
}

}  // namespace kl
