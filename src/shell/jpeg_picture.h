// JPEG pictures of skins, decoded with libjpeg under an error manager of the program's own: a
// corrupt or hostile file is a refused picture, never the library's default exit.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kl {

struct RgbPicture {
  int width = 0;
  int height = 0;
  // Three bytes per pixel, rows top to bottom, no padding.
  std::vector<uint8_t> rgb;
};

// Decodes `bytes` into `picture`. True on failure, with `why` saying what was wrong: not a
// JPEG, corrupt data (also what libjpeg only warns about, such as a truncated scan, which it
// would fill with grey), or a picture wider or taller than `maxSide` pixels or larger than
// `maxBytes` decoded, refused before anything is allocated for it.
[[nodiscard]] bool DecodeJpeg(std::span<const uint8_t> bytes, int maxSide, int64_t maxBytes,
                              RgbPicture& picture, std::string& why);

// True when `bytes` start as a JPEG file does.
bool LooksLikeJpeg(std::span<const uint8_t> bytes);

}  // namespace kl
