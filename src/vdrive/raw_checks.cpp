/*
 * Checks a raw recording against the TOC that its own lead-in describes. LeadInItems collects the
 * items through Add, and Toc turns them into a RawToc or refuses them. ProgramQFits and
 * LeadOutQFits then hold the Q of later blocks against that RawToc, while HeaderFits needs only
 * the sector and its address. A RawToc from Toc has at least one track, with starts that rise and
 * stay below the lead-out, and the later checks lean on this.
 */
#include "vdrive/raw_checks.h"

#include <algorithm>
#include <iterator>

#include "formats/calculations.h"

namespace kl::vdrive {

namespace {

constexpr uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

bool ValidBcd(uint8_t value) {
  return (value >> 4) <= 9 && (value & 0x0F) <= 9;
}

// Three BCD bytes of a time: frames counted from 00:00:00, or nothing.
std::optional<int32_t> BcdFrames(const uint8_t* msf) {
  if (!ValidBcd(msf[0]) || !ValidBcd(msf[1]) || !ValidBcd(msf[2])) return std::nullopt;
  const int m = BcdToByte(msf[0]), s = BcdToByte(msf[1]), f = BcdToByte(msf[2]);
  if (s >= 60 || f >= 75) return std::nullopt;
  // 01:02:10 gives (1 * 60 + 2) * 75 + 10 = 4660.
  return (m * 60 + s) * 75 + f;
}

std::optional<int32_t> BcdAddress(const uint8_t* msf) {
  if (!BcdFrames(msf)) return std::nullopt;
  return MsfToLba(BcdToByte(msf[0]), BcdToByte(msf[1]), BcdToByte(msf[2]));
}

bool TrackNumber(uint8_t bcd) {
  return ValidBcd(bcd) && bcd != 0;
}

bool AddressIs(const uint8_t* msf, int32_t lba) {
  const Msf expected = LbaToBcdMsf(lba);
  return msf[0] == expected.m && msf[1] == expected.s && msf[2] == expected.f;
}

}  // namespace

bool LeadInItems::Add(const uint8_t* q) {
  const uint8_t adr = q[0] & 0x0F;
  const uint8_t point = q[2];
  // TNO is 00 throughout a lead-in.
  if (q[1] != 0) return false;
  // Bytes of the item itself, which every copy repeats; a mode-1 item's bytes 3-5 run on
  // with the lead-in's time.
  bool good = false;
  std::array<uint8_t, 10> item{};
  std::copy(q, q + 10, item.begin());
  if (adr == 1) {
    const uint8_t* p = q + 7;
    good = BcdFrames(q + 3) && q[6] == 0;
    if (point == 0xA0) {
      good =
          good && TrackNumber(p[0]) && (p[1] == 0x00 || p[1] == 0x10 || p[1] == 0x20) && p[2] == 0;
    } else if (point == 0xA1) {
      good = good && TrackNumber(p[0]) && p[1] == 0 && p[2] == 0;
    } else {
      good = good && (point == 0xA2 || TrackNumber(point)) && BcdFrames(p);
    }
    // Cleared only after the time was checked, so that two good copies compare equal.
    std::fill(item.begin() + 3, item.begin() + 6, 0);
  } else if (adr == 5) {
    // Bytes 3-5 stay in these items, as Toc reads those of B0.
    good = point == 0xB0 || point == 0xC0;
  }
  if (!good) return false;
  // emplace keeps the first copy of a POINT; a later one must equal it in the stored bytes,
  // CONTROL and ADR included, and never replaces it.
  const auto [known, added] = items_.emplace(point, item);
  return added || known->second == item;
}

std::optional<RawToc> LeadInItems::Toc() const {
  const auto find = [this](uint8_t point) -> const uint8_t* {
    const auto it = items_.find(point);
    return it == items_.end() ? nullptr : it->second.data();
  };
  const uint8_t* a0 = find(0xA0);
  const uint8_t* a1 = find(0xA1);
  const uint8_t* a2 = find(0xA2);
  if (!a0 || !a1 || !a2) return std::nullopt;
  const int first = BcdToByte(a0[7]);
  const int last = BcdToByte(a1[7]);
  if (last < first) return std::nullopt;
  RawToc toc;
  // Needs no test for an empty result: Add takes A2 and track items only with a valid time in
  // bytes 7-9.
  toc.leadOut = *BcdAddress(a2 + 7);
  toc.format = a0[8];
  for (const auto& [point, item] : items_) {
    if (point >= 0xA0) continue;
    const int number = BcdToByte(point);
    if (number < first || number > last) return std::nullopt;  // an item A0 and A1 deny
  }
  for (int n = first; n <= last; ++n) {
    const uint8_t* item = find(ByteToBcd(static_cast<uint8_t>(n)));
    if (!item) return std::nullopt;
    const int32_t start = *BcdAddress(item + 7);
    // Starting from -1 lets the first track begin at LBA 0 but no earlier. With a lead-out at
    // 30000, starts of 0 and 15000 pass, while 15000 twice or a start at 30000 is refused.
    const int32_t previous = toc.tracks.empty() ? -1 : toc.tracks.back().start;
    if (start <= previous || start >= toc.leadOut) return std::nullopt;
    toc.tracks.push_back({n, static_cast<uint8_t>(item[0] >> 4), start});
  }
  // A reader takes the disc's first and last track kinds from A0 and A1/A2: CONTROL there must
  // be that of the first and of the last track.
  const auto control = [](const uint8_t* item) { return static_cast<uint8_t>(item[0] >> 4); };
  if (control(a0) != toc.tracks.front().control || control(a1) != toc.tracks.back().control ||
      control(a2) != toc.tracks.back().control) {
    return std::nullopt;
  }
  if (const uint8_t* b0 = find(0xB0)) {
    // FF in all three bytes means no next session can follow and is kept as 1, another value as 3.
    // Without a B0 item the field stays 0.
    toc.multiSession = b0[3] == 0xFF && b0[4] == 0xFF && b0[5] == 0xFF ? 1 : 3;
  }
  return toc;
}

bool ProgramQFits(const RawToc& toc, int32_t lba, const uint8_t* q) {
  if (!AddressIs(q + 7, lba) || !ValidBcd(q[1]) || !ValidBcd(q[2])) return false;
  const std::optional<int32_t> relative = BcdFrames(q + 3);
  if (!relative) return false;
  const int tno = BcdToByte(q[1]);
  const int index = BcdToByte(q[2]);
  // The track the TOC puts here (none before the first one's start) and the one after it.
  const auto after =
      std::upper_bound(toc.tracks.begin(), toc.tracks.end(), lba,
                       [](int32_t value, const RawTocTrack& track) { return value < track.start; });
  // With tracks starting at 0 and 15000, block 14900 has the first as its own track and the second
  // as after. Block 15075 belongs to the second and must show a relative time of 75.
  if (after != toc.tracks.begin()) {
    const RawTocTrack& track = *std::prev(after);
    if (tno == track.number && index >= 1) {
      return *relative == lba - track.start && (lba != track.start || index == 1);
    }
    // The block at a track's start can only be that track's INDEX 01, so it is not tried as the
    // next track's pregap.
    if (lba == track.start) return false;
  }
  if (after == toc.tracks.end() || tno != after->number || index != 0) return false;
  // Two ways of counting down are taken. Before a start at 15000, block 14850 may say 150 or 149,
  // and the last pregap block, 14999, may say 1 or 0.
  return *relative == after->start - lba || *relative == after->start - 1 - lba;
}

bool LeadOutQFits(const RawToc& toc, int32_t lba, const uint8_t* q) {
  const int32_t leadOut = toc.leadOut;
  // An invalid BCD time gives an empty optional, which equals no number, so it fails here without
  // a test of its own.
  return (q[0] >> 4) == toc.tracks.back().control && q[1] == 0xAA && q[2] == 0x01 &&
         BcdFrames(q + 3) == lba - leadOut && AddressIs(q + 7, lba);
}

bool HeaderFits(int32_t lba, const uint8_t* sector) {
  // The header's address follows directly on the 12 sync bytes, so the sector must be descrambled
  // before it comes here.
  return std::equal(kSync, kSync + sizeof kSync, sector) && AddressIs(sector + 12, lba);
}

}  // namespace kl::vdrive
