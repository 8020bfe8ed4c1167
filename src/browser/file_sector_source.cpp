/*
 * Reads one stored sector from an image file into the browser's raw sector layout, opening the
 * file anew for each read.
 */
#include "browser/file_sector_source.h"

#include <algorithm>

#include "formats/calculations.h"
#include "layout/layout_texts.h"
#include "platform/track_file.h"

namespace kl {

int SectorPlacement(int size) {
  return size >= kRawSectorSize ? 0 : 16;
}

std::optional<int64_t> FileSectorSource::FilePosition(int32_t sector, int size) const {
  // Widened before the multiplication: sector 1000000 at 2352 bytes gives 2352000000, more than a
  // signed 32-bit number holds.
  return static_cast<int64_t>(sector) * size + startOffset_;
}

bool FileSectorSource::ReadSector(int32_t sector, int size, SectorBuffer& buffer,
                                  std::string& error) {
  buffer.fill(0);
  TrackFile file = TrackFile::OpenForReading(fileName_);
  if (!file.IsOpen()) {
    error = OpenForReadingFailed(fileName_, ErrnoText());
    return true;
  }
  const int placement = SectorPlacement(size);
  const size_t count = static_cast<size_t>(std::min(size, kSectorBufferSize - placement));
  if (ReadAt(file.Fd(), buffer.data() + placement, count, *FilePosition(sector, size)) < 0) {
    error = ReadFailed(fileName_, ErrnoText());
    // A failed read may already have stored some bytes, so the buffer is zeroed again.
    buffer.fill(0);
    return true;
  }
  return false;
}

}  // namespace kl
