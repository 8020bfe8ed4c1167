// The codes a disc may carry in its Q sub-channel besides position data: the media catalogue
// number (ADR 2) and each track's ISRC (ADR 3), where a pressing plant puts them, and where
// they come from: CATALOG and ISRC lines of a cue sheet, a session-at-once cue sheet, the
// drive's settings.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kl::vdrive {

struct DiscCodes {
  std::string mcn;                  // 13 digits, or empty
  std::map<int, std::string> isrc;  // by track number: 12 characters
  bool Empty() const { return mcn.empty() && isrc.empty(); }
  friend bool operator==(const DiscCodes&, const DiscCodes&) = default;
};

bool ValidMcn(std::string_view mcn);
// Country and owner (five digits or capital letters), year and serial number (seven digits).
bool ValidIsrc(std::string_view isrc);

// Which frame a block of the program area carries. A code takes the place of position data once
// in every hundred blocks (by absolute time), the catalogue number at the 10th, the ISRC at the
// 60th — or at the block after, when that one starts an index: a reader must find every index
// start in position data.
enum class QKind : uint8_t { kPosition, kMcn, kIsrc };
QKind QKindAt(int32_t lba, bool startsIndex, bool previousStartsIndex);

// The 10 bytes of a code frame (without CRC): CONTROL in the high nibble of byte 0, the code,
// and the absolute frame of lba in byte 9.
void McnQ(uint8_t control, std::string_view mcn, int32_t lba, uint8_t* q);
void IsrcQ(uint8_t control, std::string_view isrc, int32_t lba, uint8_t* q);
// The code of a frame of that kind; nothing when the frame holds none.
std::optional<std::string> McnOfQ(const uint8_t* q);
std::optional<std::string> IsrcOfQ(const uint8_t* q);

// The CATALOG line and the ISRC lines of a cue sheet's bytes (in any encoding the cue import
// reads), an ISRC by the ordinal number of the TRACK line it follows (1 for the first). Lines
// whose code is malformed are passed over.
DiscCodes CodesOfCueSheet(std::string_view bytes);

}  // namespace kl::vdrive
