/*
 * Turns the 8-byte entries of a session-at-once cue sheet into regions and tracks, or refuses the
 * sheet with a sense code. ParseCueSheet walks the entries once, in the order catalogue number,
 * lead-in, tracks with their ISRCs, lead-out, and checks each against the track, index and start
 * before it. A second pass gives the regions their ends and gathers them into tracks. Track
 * lengths and disc capacity can be checked only after that.
 */
#include "vdrive/cue_plan.h"

#include <optional>
#include <string>

#include "formats/calculations.h"

namespace kl::vdrive {

namespace {

struct FormInfo {
  uint8_t code;
  int hostBytes;
  HostForm form;
  bool data;
  bool lead;  // for the lead-in and lead-out, which carry no host data
};

// The data flag must agree with the CONTROL data bit of the entry that uses the form. Lead forms
// have 0 host bytes and are refused for track entries, as the others are for the lead-in and
// lead-out.
constexpr FormInfo kForms[] = {
    {0x00, 2352, HostForm::kAudio, false, false},
    {0x01, 0, HostForm::kAudio, false, true},
    {0x10, 2048, HostForm::kMode1User, true, false},
    {0x11, 2352, HostForm::kMode1Raw, true, false},
    {0x12, 2048, HostForm::kMode1Zero, true, false},
    {0x13, 2352, HostForm::kMode1Zero, true, false},
    {0x14, 0, HostForm::kMode1Zero, true, true},
    {0x20, 2336, HostForm::kXa, true, false},
    {0x21, 2352, HostForm::kXaRaw, true, false},
    {0x22, 2336, HostForm::kXaZero, true, false},
    {0x23, 2352, HostForm::kXaZero, true, false},
    {0x24, 0, HostForm::kXaZero, true, true},
    {0x30, 2336, HostForm::kFormless, true, false},
    {0x31, 2352, HostForm::kFormlessRaw, true, false},
    {0x34, 0, HostForm::kFormlessZero, true, true},
};

const FormInfo* FindForm(uint8_t code) {
  for (const FormInfo& info : kForms) {
    if (info.code == code) return &info;
  }
  return nullptr;  // also every form with sub-channel bits (CD-TEXT), which this drive lacks
}

// The fields stand in sheet order, as EntryAt fills them by position. Byte 0 holds CONTROL above
// ADR: 0x41 is a data entry (CONTROL 4) with ADR 1.
struct Entry {
  uint8_t ctlAdr, tno, index, form, scms, m, s, f;
  uint8_t Adr() const { return ctlAdr & 0x0F; }
  uint8_t Control() const { return ctlAdr >> 4; }
  bool DataControl() const { return (ctlAdr & 0x40) != 0; }
  // Gives nothing for a time out of range, so callers must test it before use. 00:00:00 is block
  // -150 and 00:02:00 is block 0.
  std::optional<int32_t> Lba() const {
    if (s >= 60 || f >= 75 || m >= 90) return std::nullopt;
    return MsfToLba(m, s, f);
  }
};

Entry EntryAt(const uint8_t* sheet, size_t i) {
  const uint8_t* e = sheet + 8 * i;
  return {e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7]};
}

// A lead-in or lead-out entry: ADR 1 and a lead form that fits the CONTROL data bit.
bool LeadEntryFits(const Entry& entry) {
  const FormInfo* form = FindForm(entry.form);
  return entry.Adr() == 1 && form && form->lead && form->data == entry.DataControl();
}

}  // namespace

// Everything is gathered in a local plan and moved out at the very end, so a refused sheet leaves
// the caller's plan as it was.
TSenseInfo ParseCueSheet(const uint8_t* sheet, size_t size, int32_t leadOutLimit,
                         int minTrackBlocks, CuePlan& plan, bool refuseEmptyPregap) {
  const size_t count = size / 8;
  size_t i = 0;
  CuePlan built;
  if (count > 0 && EntryAt(sheet, 0).Adr() == 2) {
    // Catalogue number: a pair of ADR-2 entries ahead of everything else, 13 ASCII digits in
    // bytes 1-7 and 1-6.
    if (count < 2 || EntryAt(sheet, 1).Adr() != 2 || sheet[15] != 0) {
      return kSenseInvalidFieldInList;
    }
    std::string mcn(reinterpret_cast<const char*>(sheet + 1), 7);
    mcn.append(reinterpret_cast<const char*>(sheet + 9), 6);
    if (!ValidMcn(mcn)) return kSenseInvalidFieldInList;
    built.codes.mcn = mcn;
    i = 2;
  }
  if (i >= count) return kSenseInvalidFieldInList;
  const Entry leadIn = EntryAt(sheet, i++);
  if (!LeadEntryFits(leadIn) || leadIn.tno != 0 || leadIn.index != 0 ||
      leadIn.Lba() != std::optional<int32_t>(-150)) {
    return kSenseInvalidFieldInList;
  }

  // The track and index of the last accepted entry; both are 0 until the first track entry.
  int track = 0;
  int index = 0;
  bool dataTrack = false;
  for (;; ++i) {
    if (i >= count) return kSenseInvalidFieldInList;  // no lead-out
    const Entry entry = EntryAt(sheet, i);
    if (entry.Adr() == 3) {
      // ISRC: a pair right before the first entry of its track, six characters in bytes 2-7 of
      // each.
      if (i + 2 >= count || EntryAt(sheet, i + 1).Adr() != 3 ||
          EntryAt(sheet, i + 1).tno != entry.tno || EntryAt(sheet, i + 2).tno != entry.tno ||
          entry.tno != track + 1) {
        return kSenseInvalidFieldInList;
      }
      std::string isrc(reinterpret_cast<const char*>(sheet + 8 * i + 2), 6);
      isrc.append(reinterpret_cast<const char*>(sheet + 8 * (i + 1) + 2), 6);
      if (!ValidIsrc(isrc)) return kSenseInvalidFieldInList;
      built.codes.isrc[entry.tno] = isrc;
      // Together with the loop's own step this passes over both entries of the pair.
      ++i;
      continue;
    }
    const std::optional<int32_t> lba = entry.Lba();
    if (entry.Adr() != 1 || !lba) return kSenseInvalidFieldInList;
    // The first region is compared with the start of the lead-in, -150; later ones must not start
    // before the region ahead of them.
    const int32_t previousStart = built.regions.empty() ? -150 : built.regions.back().start;
    if (*lba < previousStart) return kSenseInvalidFieldInList;
    // Only a pregap may take no time, and not on every recorder.
    if (!built.regions.empty() && *lba == previousStart &&
        (built.regions.back().index != 0 || refuseEmptyPregap)) {
      return kSenseInvalidFieldInList;
    }
    if (entry.tno == 0xAA) {
      // The lead-out must be the last entry and come after a track that has reached INDEX 01. As
      // it must also lie beyond the last start, the last region has a length and the track list
      // below cannot be empty.
      if (track == 0 || index == 0 || entry.index != 1 || !LeadEntryFits(entry) ||
          *lba == previousStart || i + 1 != count) {
        return kSenseInvalidFieldInList;
      }
      built.leadOut = *lba;
      break;
    }
    const FormInfo* form = FindForm(entry.form);
    if (!form || form->lead || form->data != entry.DataControl()) return kSenseInvalidFieldInList;
    if (entry.tno != track) {
      // A later track must be numbered one above the last, and the last must have got past its
      // pregap. A new track opens at INDEX 00 or 01, and the first one at block -150.
      const bool firstTrack = track == 0;
      if (entry.tno < 1 || entry.tno > 99 || (!firstTrack && entry.tno != track + 1) ||
          (!firstTrack && index == 0) || entry.index > 1 || (firstTrack && *lba != -150)) {
        return kSenseInvalidFieldInList;
      }
      track = entry.tno;
      dataTrack = entry.DataControl();
    } else if (entry.index != index + 1 || entry.DataControl() != dataTrack) {
      return kSenseInvalidFieldInList;
    }
    // INDEX is binary 00 to 99: the sub-channel holds it as two BCD digits.
    if (entry.index > 99) return kSenseInvalidFieldInList;
    index = entry.index;
    // The end stays 0 here, since it is known only from the next entry's start.
    built.regions.push_back({*lba, 0, entry.Control(), track, index, form->form, form->hostBytes});
  }

  // Close the regions, drop empty pregaps, and list the tracks.
  std::vector<CueRegion> regions;
  // With INDEX 00 at -150, INDEX 01 at 0 and the lead-out at 1000, the regions become -150 to 0
  // and 0 to 1000.
  for (size_t r = 0; r < built.regions.size(); ++r) {
    CueRegion region = built.regions[r];
    region.end = r + 1 < built.regions.size() ? built.regions[r + 1].start : built.leadOut;
    if (region.end > region.start) regions.push_back(region);
  }
  built.regions = regions;
  // A track's first block is that of its first region, its start that of INDEX 01, and its end
  // moves on with each region. INDEX 00 at 1000, INDEX 01 at 1150 and the next track at 5000 give
  // first 1000, start 1150, end 5000.
  for (const CueRegion& region : built.regions) {
    if (built.tracks.empty() || built.tracks.back().number != region.track) {
      DiscTrack added;
      added.number = region.track;
      added.control = region.control;
      added.first = region.start;
      added.start = region.start;
      added.end = region.end;
      built.tracks.push_back(added);
    }
    DiscTrack& current = built.tracks.back();
    // INDEX 01 decides the track's data kind and CONTROL, replacing what the pregap set.
    if (region.index == 1) {
      current.start = region.start;
      current.data = TrackDataOf(region.form);
      current.control = region.control;
    }
    current.end = region.end;
  }
  for (const DiscTrack& added : built.tracks) {
    // The length is counted from INDEX 01, so a long pregap does not make up for a short track.
    if (added.end - added.start < minTrackBlocks) return kSenseInvalidFieldInList;
  }
  // The first track needs its 150-block pause; the disc must hold the whole session.
  if (built.tracks.front().start < 0 || built.leadOut > leadOutLimit) {
    return kSenseInvalidFieldInList;
  }
  plan = std::move(built);
  return kSenseNone;
}

}  // namespace kl::vdrive
