// Reading a track's sectors from its image for a writer, front to back: one read per packet,
// exactly the sectors asked for, the last part-sector completed with silence. A file that is
// missing, shrinks or fails while a recording runs is reported with its name and the offset, and
// the packet is not sent: no sector with undefined bytes ever goes to the recorder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/track_reader.h"
#include "formats/track_types.h"

namespace kl {

class TrackImageReader {
 public:
  // Opens the track's files to read from stored sector `firstSector` on. True on failure
  // (FailureLine says why).
  [[nodiscard]] bool Open(const TTrackImageData& track, int64_t firstSector = 0);
  // Reads the next `count` sectors, each to its own place: sector k to first + k × stride. True
  // on failure: a read error or the end of the file before the bytes the track holds.
  [[nodiscard]] bool ReadSectors(uint8_t* first, size_t stride, int count);
  // The same, keeping only the first `keep` bytes of each source sector: the 2352 bytes a
  // recorder is sent of a raw sector with sub-channel after it.
  [[nodiscard]] bool ReadSectors(uint8_t* first, size_t stride, int count, size_t keep);
  // The next `count` sectors back to back.
  bool Read(uint8_t* buffer, int count) { return ReadSectors(buffer, bps_, count); }
  void Close() { reader_ = TrackDataReader(); }
  // "Unable to read <file> at byte <offset>: <reason>"
  const std::string& FailureLine() const { return failure_; }

 private:
  TrackDataReader reader_;
  bool open_ = false;
  size_t bps_ = 0;
  int64_t next_ = 0;
  std::string failure_;
};

}  // namespace kl
