// The two texts of a failed command's sense: the hexadecimal triple and a description from the
// table of drive conditions that matter when reading and writing CDs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "scsi/sense_info.h"

namespace kl {

// "05/24/00 (all hex)"; for a failure without sense, its errno: "errno 16 (EBUSY)".
std::string SenseHexText(const TSenseInfo& sense);
// The table's text for the sense key and ASC (and ASCQ where the table distinguishes it);
// "Unknown Error" otherwise. For a failure without sense, the system's text of its errno.
std::string_view SenseDescription(const TSenseInfo& sense);

inline constexpr int kAnyAscq = -1;
struct TSenseEntry {
  uint8_t senseKey;
  uint8_t asc;
  int ascq;  // kAnyAscq: every ASCQ under the ASC
  std::string_view text;
};
// The whole table, for tests and listings.
std::span<const TSenseEntry> SenseTable();

}  // namespace kl
