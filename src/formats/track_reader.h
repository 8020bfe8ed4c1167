// Reading a track's stored sectors as every consumer sees them — the writers of each method, the
// chunker, the verifier, the emulated drive pressing a layout — from the track record alone:
// the lead piece first (an INDEX 00 the sheet left in the previous file), then the image file
// from StartOffset for SizeInBytes bytes, then silence up to SizeInSectors. The last part-sector
// of each piece is completed with zeros, and big-endian audio is turned round as it is read, so
// that no reader sends a header, a stray byte or a byte-swapped sample to a disc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/track_types.h"
#include "platform/file_io.h"

namespace kl {

// Why a file of a track could not be opened or read.
struct TrackReadError {
  std::string fileName;
  int64_t offset = 0;  // the byte of the file a read began at
  std::string reason;  // errno text, or that the file ends early
};
// "Unable to read FILE at byte OFFSET: REASON"
std::string TrackReadErrorText(const TrackReadError& error);
// "Unable to open FILE: REASON"
std::string TrackOpenErrorText(const TrackReadError& error);

class TrackDataReader {
 public:
  // Opens the image file and the lead piece's file; says which could not be opened, and why.
  [[nodiscard]] std::optional<TrackReadError> Open(const TTrackImageData& track);

  // Reads `count` stored sectors from sector `first` (0: the track's first stored sector, the
  // lead piece's when it has one): sector k's SourceBPS bytes to out + k × stride. Any thread may
  // call it at the same time as another: nothing but the files is shared. A file that ends before
  // the bytes its track holds (it shrank since the import) fails the read.
  [[nodiscard]] std::optional<TrackReadError> ReadSectors(int64_t first, int count, uint8_t* out,
                                                          size_t stride) const;
  // The same, keeping the first `keep` bytes of each sector (the 2352 of a raw sector with
  // sub-channel after it); the rest of each sector is read past, not copied.
  [[nodiscard]] std::optional<TrackReadError> ReadSectors(int64_t first, int count, uint8_t* out,
                                                          size_t stride, size_t keep) const;

  // Sectors the lead piece gives, the first stored sectors of the track.
  int64_t LeadSectors() const { return leadSectors_; }
  // The image file's descriptor (for read-ahead advice).
  int Fd() const { return own_.fd.Fd(); }

 private:
  struct Piece {
    UniqueFd fd;
    std::string fileName;
    int64_t offset = 0;
    int64_t bytes = 0;  // bytes the piece holds from offset
  };
  std::optional<TrackReadError> ReadPiece(const Piece& piece, int64_t sector, int count,
                                          uint8_t* out, size_t stride, size_t keep) const;

  Piece lead_;
  Piece own_;
  int64_t leadSectors_ = 0;
  int64_t totalSectors_ = 0;
  int bps_ = 0;
  bool swap_ = false;
};

// Turns the 16-bit samples of `count` audio sectors round (big-endian to little-endian): the
// first 2352 bytes of each sector of `bps` bytes at out + k × stride.
void SwapAudioSamples(uint8_t* out, int count, int bps, size_t stride);

}  // namespace kl
