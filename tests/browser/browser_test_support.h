// Sectors and image files for the sector browser tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "browser/sector_source.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "support/temp_dir.h"

namespace kl::test {

// A complete raw Mode 1 sector at `lba` with a recognisable pattern of user data.
inline std::vector<uint8_t> Mode1Sector(int32_t lba) {
  std::vector<uint8_t> user(kMode1UserSize);
  for (size_t i = 0; i < user.size(); ++i) user[i] = static_cast<uint8_t>(i * 7 + 3);
  std::vector<uint8_t> sector(kRawSectorSize);
  EncodeMode1Sector(user.data(), lba, sector.data());
  return sector;
}

// 2352 bytes of "audio" that do not start with a sync.
inline std::vector<uint8_t> AudioSector() {
  std::vector<uint8_t> sector(kRawSectorSize);
  for (size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<uint8_t>(i * 13);
  return sector;
}

inline std::vector<uint8_t> Concat(const std::vector<std::vector<uint8_t>>& parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A golden dump in tests/fixtures/browser/; KL_UPDATE_GOLDEN=1 writes it afresh.
inline std::string Golden(const std::string& name, const std::string& actual) {
  const std::string path = Fixture("browser/" + name);
  if (std::getenv("KL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << actual;
  }
  return ReadText(path);
}

}  // namespace kl::test
