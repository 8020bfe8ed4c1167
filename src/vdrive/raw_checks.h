// What a raw disc-at-once recording must hold for a reader to find its way on the disc. In raw
// mode the drive records what the host sends and builds nothing itself: the lead-in's Q items
// become the TOC a reader sees, and every later block must carry, in its Q and in a data
// sector's header, the address and the track the TOC puts there. A block that does not is one
// a reader cannot find; a lead-in or lead-out that does not leaves a disc no reader takes.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace kl::vdrive {

struct RawTocTrack {
  int number = 0;
  uint8_t control = 0;
  int32_t start = 0;  // INDEX 01
};

struct RawToc {
  std::vector<RawTocTrack> tracks;  // in order, numbers consecutive
  int32_t leadOut = 0;
  uint8_t format = 0;  // PSEC of A0
  uint8_t multiSession = 0;
};

// The items of a lead-in as they come, three blocks each, repeating until its end.
class LeadInItems {
 public:
  // Takes the Q (10 bytes) of one lead-in block; false when it is no TOC item a reader takes
  // (mode-1 items 01-99, A0, A1, A2 with BCD times, mode-5 items B0 and C0), or when it differs
  // from an earlier copy of its POINT.
  bool Add(const uint8_t* q);
  // The TOC the items give; nothing when one is missing or they contradict each other, or when
  // CONTROL of A0 is not that of the first track, or of A1 or A2 not that of the last.
  std::optional<RawToc> Toc() const;

 private:
  std::map<uint8_t, std::array<uint8_t, 10>> items_;  // by POINT
};

// Whether a mode-1 Q of the program area carries the address lba, and a track and index the
// TOC allows there: the track's own number with INDEX 01 from its start (INDEX 01 exactly at
// the start, the relative time counting up from it), or the next track's with INDEX 00 and
// the relative time counting down to its start (ending at 00:00:00 or 00:00:01).
bool ProgramQFits(const RawToc& toc, int32_t lba, const uint8_t* q);
// Whether a mode-1 Q of the lead-out carries the last track's CONTROL, TNO AA, INDEX 01, the
// relative time from the lead-out's start and the address lba.
bool LeadOutQFits(const RawToc& toc, int32_t lba, const uint8_t* q);
// Whether a data sector (descrambled) has the sync and the header address of lba.
bool HeaderFits(int32_t lba, const uint8_t* sector);

}  // namespace kl::vdrive
