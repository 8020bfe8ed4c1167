/*
 * Converts between a drive's kB/s figures and speed factors, builds the list of speeds offered for
 * a factor, and formats the address and line a drive is listed under.
 */
#include "scsi/drive_data.h"

#include <algorithm>
#include <cstdio>

#include "formats/calculations.h"

namespace kl {

uint16_t SpeedFactor(uint16_t kbPerSecond) {
  return static_cast<uint16_t>(RoundHalfEven(kbPerSecond, kKBPerSpeedFactor));
}

uint16_t SpeedKbPerSecond(uint32_t factor) {
  // Adding 9 before dividing by 10 rounds up: factor 52 gives (91728 + 9) / 10 = 9173. The 64-bit
  // product cannot wrap, so the cap below sees the true value.
  const uint64_t kb = (uint64_t{factor} * 1764 + 9) / 10;
  return static_cast<uint16_t>(std::min<uint64_t>(kb, kSpeedUnknown));
}

void FillSpeedList(uint16_t factor, TSpeedList& list) {
  list.clear();
  list.push_back({"Max", kSpeedUnknown});
  auto add = [&list](uint32_t n) {
    // Factors above 371 cannot come from a 16-bit kB/s figure; should one be passed anyway, it
    // carries the maximum rather than a wrapped-round speed.
    list.push_back({std::to_string(n) + "x", SpeedKbPerSecond(n)});
  };
  // An unknown speed gets the fixed steps only; 40 itself is left to the loop, so it is listed
  // once.
  if (factor > 40 && factor != kSpeedUnknown) add(factor);
  for (uint16_t n : {40, 30, 20, 10, 8, 4, 2, 1}) {
    if (factor >= n) add(n);
  }
}

std::string DriveAddressText(uint8_t haId, uint8_t target) {
  char address[16];
  std::snprintf(address, sizeof address, "%.2X:%.2X", haId, target);
  return address;
}

std::string DriveListLine(const TDriveData& drive) {
  const std::string address = DriveAddressText(drive.HaId, drive.Target);
  if (!drive.Name.empty()) return address + "  " + drive.Name;
  return address + "  " + drive.VendorId + " " + drive.ProductId + " " + drive.ProductRevision;
}

}  // namespace kl
