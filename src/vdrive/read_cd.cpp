// READ CD: the fields and sub-channel of recorded blocks, failing where a real reader fails.
#include <algorithm>
#include <cstring>

#include "formats/byte_order.h"
#include "formats/subchannel.h"
#include "vdrive/disc_reader.h"
#include "vdrive/read_cd_fields.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

void DiscReader::ReadSubchannel(int32_t lba, const uint8_t* slot, uint8_t* sub) const {
  const DiscState& disc = drive_.Disc();
  // A drive that reads the sub-channel some blocks off hands over the neighbour's.
  const int32_t from = lba + drive_.faults.subchannelShift;
  if (from != lba) {
    uint8_t other[kSlotSize];
    if (!disc.TrackAt(from) || drive_.folder->ReadSlots(from, other, 1)) {
      std::memset(sub, 0, kSubSize);
      return;
    }
    std::memcpy(sub, other + kMainSize, kSubSize);
  } else {
    std::memcpy(sub, slot + kMainSize, kSubSize);
  }
  const DiscCodes& codes = drive_.faults.codes;
  const DiscTrack* track = disc.TrackAt(from);
  if (codes.Empty() || !track) return;
  const auto startsIndex = [track](int32_t at) { return at == track->first || at == track->start; };
  if (QKindAt(from, startsIndex(from), startsIndex(from - 1)) == QKind::kPosition) return;
  QFrame q;
  SubQFromPw(sub, q);
  RecordedQ(codes, track->control, track->number, 0, 0, from, startsIndex(from),
            startsIndex(from - 1), q);
  // Where the settings have no code of that kind, the block keeps its own Q.
  if ((q[0] & 0x0F) == 1) return;
  InterleaveSubchannel(q, (sub[0] & 0x80) != 0, sub);
}

Outcome DiscReader::ReadCd(ScsiRequest& request) {
  const uint8_t* cdb = request.cdb.data();
  const int expected = (cdb[1] >> 2) & 0x07;
  const auto lba = static_cast<int32_t>(LoadBe32(cdb + 2));
  const uint32_t count = LoadBe24(cdb + 6);
  const uint8_t selection = cdb[9];
  const uint8_t subChannel = cdb[10] & 0x07;
  const int c2Bytes = (selection & 0x06) == 0x02 ? 294 : (selection & 0x06) == 0x04 ? 296 : 0;
  const int subBytes = subChannel == 1 || subChannel == 4 ? 96 : subChannel == 2 ? 16 : 0;
  // Sync without the header, or the EDC without the user data, are no selection MMC allows.
  const bool legal = expected <= 5 && (selection & 0x06) != 0x06 &&
                     (subChannel == 0 || subBytes != 0) &&
                     ((selection & 0x80) == 0 || (selection & 0x20) != 0) &&
                     ((selection & 0x08) == 0 || (selection & 0x10) != 0);
  if (!legal) return Fail(kSenseInvalidFieldInCdb);
  if (count == 0) return {};
  const DiscState& disc = drive_.Disc();
  if (lba < 0) return FailAt(kSenseLbaOutOfRange, lba);
  // Every block must lie on a recorded track; most drives check the range before sending
  // anything.
  const int64_t end = static_cast<int64_t>(lba) + count;
  for (int64_t at = lba; at < end;) {
    const DiscTrack* track = disc.TrackAt(static_cast<int32_t>(at));
    if (!track) return FailAt(drive_.faults.pastEndSense, static_cast<int32_t>(at));
    at = track->end;
  }

  constexpr int32_t kChunk = 32;
  std::vector<uint8_t> slots(static_cast<size_t>(kChunk) * kSlotSize);
  uint32_t moved = 0;
  const bool wantsData = request.direction == DataDirection::kFromDevice && request.buffer;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t at = lba + static_cast<int32_t>(i);
    if (i % kChunk == 0) {
      const auto chunk = static_cast<int32_t>(std::min<uint32_t>(count - i, kChunk));
      if (drive_.ReadStoredSlots(at, slots.data(), chunk))
        return FailAt(kSenseUnrecoveredRead, at, moved);
    }
    const uint8_t* slot = slots.data() + static_cast<size_t>(i % kChunk) * kSlotSize;
    const DiscTrack& track = *disc.TrackAt(at);
    if (at < track.first + track.headUnreadable) return FailAt(drive_.faults.linkSense, at, moved);
    if (at >= track.end - track.tailUnreadable) return FailAt(drive_.faults.runOutSense, at, moved);
    if (disc.Unreadable(at)) return FailAt(kSenseNoSeekComplete, at, moved);
    for (const UnreadableRange& range : drive_.faults.unreadable) {
      if (at >= range.lba && at - range.lba < range.count) return FailAt(range.sense, at, moved);
    }
    for (FlakyBlock& block : drive_.faults.flaky) {
      if (at == block.lba && block.times > 0) {
        --block.times;
        return FailAt(block.sense, at, moved);
      }
    }
    const SectorKind kind = KindOfSector(track.data, slot);
    if (!TypeMatches(expected, kind)) return FailAt(kSenseIllegalModeForTrack, at, moved);
    // Without the sync the drive hands over corrected data, which a sector with a wrong EDC
    // cannot give.
    if ((selection & 0x80) == 0 && (selection & 0x10) != 0 && !SectorIntact(kind, slot)) {
      return FailAt(kSenseLecUncorrectable, at, moved);
    }
    ByteRange ranges[5];
    const int rangeCount = SelectedRanges(kind, selection, ranges);
    uint8_t block[kMainSize + 296 + kSubSize];
    size_t size = 0;
    for (int r = 0; r < rangeCount; ++r) {
      const int length = ranges[r].to - ranges[r].from;
      std::memcpy(block + size, slot + ranges[r].from, static_cast<size_t>(length));
      size += static_cast<size_t>(length);
    }
    std::memset(block + size, 0, static_cast<size_t>(c2Bytes));
    size += static_cast<size_t>(c2Bytes);
    if (subChannel == 1) {
      ReadSubchannel(at, slot, block + size);
    } else if (subChannel == 2) {
      uint8_t sub[kSubSize];
      ReadSubchannel(at, slot, sub);
      std::memset(block + size, 0, 16);
      SubQFromPw(sub, block + size);
    } else if (subChannel == 4) {
      std::memset(block + size, 0, kSubSize);  // no R-W on these discs
    }
    size += static_cast<size_t>(subBytes);
    if (size == 0) continue;
    if (!wantsData) return {kSenseNone, std::nullopt, 0, true};
    // A buffer too small for the blocks takes what fits.
    const size_t room = request.bufferLength - moved;
    std::memcpy(request.buffer + moved, block, std::min(size, room));
    moved += static_cast<uint32_t>(std::min(size, room));
    if (size >= room) break;
  }
  return {kSenseNone, std::nullopt, moved, false};
}

}  // namespace kl::vdrive
