// A Mode 2 track's sectors in the sizes its files come in: raw (2352), from the subheader on
// (2336), and the 2048 bytes of Form 1 user data, which is what ISO tools open. Converting
// between them cuts sectors, or puts sync and header in front; the subheader, data, EDC and ECC
// travel as the source holds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kl {

// Bytes per sector of a Mode 2 track's file; the value is the size.
enum class Mode2FileForm : int { kForm1Data = 2048, kCooked = 2336, kRaw = 2352 };

inline constexpr int Mode2FileBps(Mode2FileForm form) {
  return static_cast<int>(form);
}
// "2048", "2336" or "2352", exactly; nothing for any other text.
std::optional<Mode2FileForm> ParseMode2FileForm(std::string_view text);

// Where a Mode 2 sector's subheader lies in a sector of `sourceBps` bytes: at 0 of the 2336
// bytes from the subheader on, at 16 of a raw sector (with or without sub-channel after it).
int Mode2SubHeaderOffset(int sourceBps);

// Whether a subheader (8 bytes, its submode the third) marks its sector Form 2.
bool IsForm2SubHeader(const uint8_t* subHeader);

// The 2048 bytes of Form 1 user data of `count` Mode 2 sectors of `sourceBps` bytes each (2336,
// or raw), packed at `out`, which may be `in` itself: every output sector lies at or before its
// source. Returns how many of the sectors are Form 2: their 2048 bytes are cut all the same,
// though they are only part of what such a sector holds.
int CutForm1UserData(const uint8_t* in, int sourceBps, int count, uint8_t* out);

// Raw sectors from `count` 2336-byte Mode 2 sectors: sync and the header of each one's address
// (firstLba on), then its 2336 bytes as they are. Mode 2 keeps the header out of its EDC and
// ECC, so these stay valid at any address. `out` must not overlap `in`.
void WrapMode2Sectors(const uint8_t* in, int count, int32_t firstLba, uint8_t* out);

// "Track 2 holds 5 Mode 2 Form 2 sectors, which a 2048-byte image cannot hold; no image was
// written (copy the track with 2336 or 2352 bytes per sector)"
std::string Form2SectorsRefusedText(int trackNumber, int64_t form2Sectors);

}  // namespace kl
