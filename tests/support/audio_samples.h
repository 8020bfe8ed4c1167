// Audio for test discs: noise that no codec or copy could make up by chance, after silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace kl::test {

inline std::vector<uint8_t> Noise(size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> data(bytes);
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  return data;
}

// `silent` zero sectors, then `sounding` sectors of noise.
inline std::vector<uint8_t> Audio(int silent, int sounding, unsigned seed) {
  std::vector<uint8_t> data(static_cast<size_t>(silent) * 2352, 0);
  const std::vector<uint8_t> noise = Noise(static_cast<size_t>(sounding) * 2352, seed);
  data.insert(data.end(), noise.begin(), noise.end());
  return data;
}

}  // namespace kl::test
