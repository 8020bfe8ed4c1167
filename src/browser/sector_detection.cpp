/*
 * Tells a sector's mode from its size first and then from its bytes; a raw sector is tried as
 * stored before a descrambled copy is.
 */
#include "browser/sector_detection.h"

#include "formats/calculations.h"
#include "formats/edc_ecc.h"

namespace kl {
namespace {

std::optional<BrowserMode> DataMode(SectorMode kind) {
  switch (kind) {
    case SectorMode::kMode1:
      return BrowserMode::kM1;
    case SectorMode::kM2F1:
      return BrowserMode::kM2F1;
    case SectorMode::kM2F2:
      return BrowserMode::kM2F2;
    case SectorMode::kMode2:
      return BrowserMode::kM2;
    case SectorMode::kAudio:
      return BrowserMode::kAudio;
    case SectorMode::kUnknown:
      break;
  }
  return std::nullopt;
}

}  // namespace

DetectedSector AutodetectSector(const SectorBuffer& buffer, int size) {
  if (size == kMode1UserSize) return {BrowserMode::kM1, false};
  if (size < kRawSectorSize) {
    // Bit 0x20 of the third subheader byte marks Form 2: 0x28 gives Form 2, 0x08 gives Form 1.
    return {(buffer[18] & 0x20) ? BrowserMode::kM2F2 : BrowserMode::kM2F1, false};
  }
  if (const auto kind = DataMode(DetectSectorMode(buffer.data()))) return {*kind, false};
  SectorBuffer descrambled = buffer;
  ScrambleSector(descrambled.data());
  const auto mode = DataMode(DetectSectorMode(descrambled.data()));
  // An audio answer for the descrambled copy counts as no match, so the sector is shown as stored.
  if (mode && *mode != BrowserMode::kAudio) return {*mode, true};
  return {BrowserMode::kAudio, false};
}

}  // namespace kl
