// Reading a track's sectors from its image file for a writer: one read per packet, exactly the
// bytes asked for. A file that is missing, shrinks or fails while a recording runs is reported
// with its name and the offset, and the packet is not sent: no sector with undefined bytes ever
// goes to the recorder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/uio.h>

#include "platform/file_io.h"

namespace kl {

class TrackImageReader {
 public:
  // Opens the file for reading at byte `offset`. True on failure (FailureLine says why).
  bool Open(const std::string& fileName, int64_t offset);
  // Reads exactly `size` bytes at the current position. True on failure: a read error or the
  // end of the file before `size` bytes.
  bool Read(uint8_t* buffer, size_t size);
  // Reads `count` consecutive sectors of `size` bytes with one system call, each to its own
  // place: sector k to first + k × stride. True on failure, as Read.
  bool ReadSectors(uint8_t* first, size_t size, size_t stride, int count);
  void Close() { fd_ = UniqueFd(); }
  // "Unable to read <file> at byte <offset>: <reason>"
  const std::string& FailureLine() const { return failure_; }

 private:
  UniqueFd fd_;
  std::string fileName_;
  int64_t offset_ = 0;
  std::string failure_;
  std::vector<struct iovec> parts_;
};

}  // namespace kl
