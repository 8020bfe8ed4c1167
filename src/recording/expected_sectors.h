// The sectors a burned track should read back as, made from its image the way the writers send
// them: audio as its 2352 bytes; a data sector completed at its address (sync, header, and for
// 2048- and 2336-byte images the EDC and ECC), as CompleteDaoDataSector makes it for disc-at-once
// and as the recorder makes it from the user data of the other methods.
#pragma once

#include <cstdint>
#include <string>

#include "formats/track_types.h"
#include "recording/track_image_reader.h"
#include "scsi/recording_method.h"

namespace kl {

// The part of a burned track that holds its image's sectors: `first` stored sectors are skipped
// (track-at-once sends no INDEX 00 part from the file: the recorder makes its own pregap), and
// the first sector kept lies `lbaOffset` blocks from the track's INDEX 01 address in the TOC.
struct VerifiedPart {
  int32_t first = 0;
  int32_t count = 0;
  int32_t lbaOffset = 0;
};
VerifiedPart VerifiedPartOf(const TTrackImageData& track, RecordingMethod method);

class ExpectedSectors {
 public:
  // Opens the track's image at the part's first sector. True on failure (FailureLine says why).
  [[nodiscard]] bool Open(const TTrackImageData& track, const VerifiedPart& part);
  // The next `count` sectors, 2352 bytes each, for the blocks from `lba` on. True on failure.
  [[nodiscard]] bool Read(uint8_t* out, int32_t count, int32_t lba);
  const std::string& FailureLine() const { return reader_.FailureLine(); }

 private:
  TTrackImageData track_;
  TrackImageReader reader_;
};

}  // namespace kl
