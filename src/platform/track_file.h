// File access shared by the image checker and the bin chunker: whole reads and writes at an
// offset, retried over short transfers and interrupted calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kl {

// Owns one file descriptor.
class TrackFile {
 public:
  TrackFile() = default;
  explicit TrackFile(int fd) : fd_(fd) {}
  ~TrackFile();
  TrackFile(TrackFile&& other) noexcept : fd_(other.Release()) {}
  TrackFile& operator=(TrackFile&& other) noexcept;
  TrackFile(const TrackFile&) = delete;
  TrackFile& operator=(const TrackFile&) = delete;

  static TrackFile OpenForReading(const std::string& name);
  // Created, or emptied when it exists.
  static TrackFile CreateForWriting(const std::string& name);

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  int Release();
  // Returns true when closing reported an error (a delayed write failure).
  bool Close();

 private:
  int fd_ = -1;
};

// Reads up to `size` bytes at `offset`; fewer only at the end of the file. -1 on an error
// (errno says which).
int64_t ReadAt(int fd, uint8_t* buffer, size_t size, int64_t offset);
// Writes all `size` bytes at `offset`. Returns true when that failed (errno says why).
bool WriteAt(int fd, const uint8_t* buffer, size_t size, int64_t offset);
// The text of the current errno.
std::string ErrnoText();

}  // namespace kl
