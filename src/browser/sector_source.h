// Where the sector browser's sectors come from: a layout track's image file or a track on a
// disc. Every source hands a sector over in one 2448-byte buffer laid out as a raw sector with
// its sub-channel, so that one dump shows both.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kl {

inline constexpr int kSectorBufferSize = 2448;
using SectorBuffer = std::array<uint8_t, kSectorBufferSize>;

class SectorSource {
 public:
  virtual ~SectorSource() = default;
  // Clears the buffer and reads sector `sector` (0 or more), stored in `size` bytes, into it.
  // Returns true when nothing could be read, with the message for the user in `error`.
  [[nodiscard]] virtual bool ReadSector(int32_t sector, int size, SectorBuffer& buffer,
                                        std::string& error) = 0;
  // The byte position of the sector in the source's file; nothing for a source without one.
  virtual std::optional<int64_t> FilePosition(int32_t /*sector*/, int /*size*/) const {
    return std::nullopt;
  }
};

}  // namespace kl
