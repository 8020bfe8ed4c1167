// The sectors of a layout track's image file, read straight from the file: sector n stored in
// `size` bytes sits at n × size + the track's StartOffset.
#pragma once

#include <string>
#include <utility>

#include "browser/sector_source.h"

namespace kl {

// Where a stored sector of `size` bytes goes in the buffer: raw sectors from byte 0; a Mode 2
// sector (2336) and a cooked sector (2048) at byte 16, where their subheader or user data sits
// in a raw sector, so that the dump's positions stay raw sector positions.
int SectorPlacement(int size);

class FileSectorSource : public SectorSource {
 public:
  FileSectorSource(std::string fileName, int32_t startOffset)
      : fileName_(std::move(fileName)), startOffset_(startOffset) {}

  // The file is opened and closed on every read, so that a redraw shows the file as it is now.
  // A position past the end of the file reads nothing and leaves zeros.
  bool ReadSector(int32_t sector, int size, SectorBuffer& buffer, std::string& error) override;
  std::optional<int64_t> FilePosition(int32_t sector, int size) const override;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  int32_t startOffset_;
};

}  // namespace kl
