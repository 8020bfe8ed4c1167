#include "recording/recording_tables.h"

#include "formats/calculations.h"
#include "platform/ui_services.h"

namespace kl {
namespace {

// Binary minutes, seconds and frames of an address, as the cue sheet carries them.
void PutCueTime(uint8_t* entry, int32_t lba) {
  const Msf msf = LbaToMsf(lba);
  entry[5] = msf.m;
  entry[6] = msf.s;
  entry[7] = msf.f;
}

void PutBcdTime(uint8_t* bytes, int32_t lba) {
  const Msf msf = LbaToBcdMsf(lba);
  bytes[0] = msf.m;
  bytes[1] = msf.s;
  bytes[2] = msf.f;
}

}  // namespace

bool RawSource(const TTrackImageData& track) {
  return track.SourceBPS >= kRawSectorSize && track.SourceBPS <= kRawWithSubSize;
}

uint8_t TrackCtlAdr(const TTrackImageData& track) {
  return GetCtlAdrFromMode(track.Mode);
}

CueDataForms TrackDataForms(const TTrackImageData& track) {
  switch (track.Mode) {
    // Raw data sectors go out as their user data too: drives differ on whether they rebuild
    // sync and header of the raw forms (11h, 21h) or record the host's bytes.
    case TrackMode::kMode1:
      if (RawSource(track) || track.SourceBPS == kMode1UserSize) return {0x10, 0x14, false};
      return {0x00, 0x14, true};
    case TrackMode::kMode2:
      if (RawSource(track) || track.SourceBPS == kMode2SectorSize) return {0x20, 0x24, false};
      return {0x00, 0x24, true};
    case TrackMode::kAudio:
    case TrackMode::kOther:
      break;
  }
  return {0x00, 0x01, false};
}

int32_t IndexZeroLength(const TTrackImageData& track) {
  return track.HasIndexZero && track.IndexCount > 0 ? track.Indexes[0].Length : 0;
}

std::vector<uint8_t> BuildCueSheet(const std::vector<TTrackImageData>& tracks, UiServices& ui) {
  std::vector<uint8_t> sheet;
  if (tracks.empty()) return sheet;
  const auto addEntry = [&sheet](uint8_t ctlAdr, uint8_t tno, uint8_t index, uint8_t form) {
    sheet.insert(sheet.end(), {ctlAdr, tno, index, form, 0, 0, 0, 0});
    return sheet.data() + sheet.size() - kCueSheetEntrySize;
  };
  // The data form of one of the track's entries, with the box a mismatch shows for each.
  const auto trackForm = [&ui](const TTrackImageData& track) {
    const CueDataForms forms = TrackDataForms(track);
    if (forms.illegal) {
      ui.Error(track.Mode == TrackMode::kMode1 ? kIllegalBpsMode1 : kIllegalBpsMode2);
    }
    return forms.track;
  };

  int32_t cueTime = -kMsfOffset;
  addEntry(TrackCtlAdr(tracks.front()), 0x00, 0x00, TrackDataForms(tracks.front()).lead);
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TTrackImageData& track = tracks[i];
    const uint8_t ctlAdr = TrackCtlAdr(track);
    const auto number = static_cast<uint8_t>(i + 1);
    if (track.Pregap > 0 || track.HasIndexZero) {
      PutCueTime(addEntry(ctlAdr, number, 0x00, trackForm(track)), cueTime);
      cueTime += track.Pregap + IndexZeroLength(track);
    }
    for (int32_t k = 0; k < track.IndexCount; ++k) {
      const TTrackIndex& index = track.Indexes[k];
      if (k == 0 && index.Number == 0) continue;
      PutCueTime(addEntry(ctlAdr, number, static_cast<uint8_t>(index.Number), trackForm(track)),
                 cueTime);
      cueTime += index.Length;
    }
    cueTime += track.Postgap;
  }
  PutCueTime(addEntry(TrackCtlAdr(tracks.back()), kLeadOutTrackNumber, 0x01,
                      TrackDataForms(tracks.back()).lead),
             cueTime);
  return sheet;
}

std::vector<uint8_t> BuildLeadInToc(const std::vector<TTrackImageData>& tracks,
                                    SessionFormat discType) {
  std::vector<uint8_t> toc((tracks.size() + 3) * kLeadInTocEntrySize, 0);
  int32_t cueTime = -kMsfOffset;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TTrackImageData& track = tracks[i];
    uint8_t* entry = toc.data() + i * kLeadInTocEntrySize;
    cueTime += track.Pregap;
    entry[0] = TrackCtlAdr(track);
    entry[2] = ByteToBcd(static_cast<uint8_t>(i + 1));
    PutBcdTime(entry + 7, cueTime + IndexZeroLength(track));
    cueTime += track.SizeInSectors + track.Postgap;
  }
  uint8_t* a0 = toc.data() + tracks.size() * kLeadInTocEntrySize;
  uint8_t* a1 = a0 + kLeadInTocEntrySize;
  uint8_t* a2 = a1 + kLeadInTocEntrySize;
  // A reader takes the first track's kind from A0, the last one's from A1 and A2.
  a0[0] = TrackCtlAdr(tracks.front());
  a1[0] = a2[0] = TrackCtlAdr(tracks.back());
  a0[2] = 0xA0;
  a1[2] = 0xA1;
  a2[2] = 0xA2;
  a0[7] = 0x01;
  a0[8] = discType == SessionFormat::kCdRomXa ? 0x20 : 0x00;
  a1[7] = ByteToBcd(static_cast<uint8_t>(tracks.size()));
  PutBcdTime(a2 + 7, cueTime);
  return toc;
}

}  // namespace kl
