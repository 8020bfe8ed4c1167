// The two tables a recording is described by before any sector is sent: the binary cue sheet of
// a session-at-once recording (MMC SEND CUE SHEET) and the lead-in table of contents that a
// disc-at-once recording repeats in the Q sub-channel of its lead-in. Both grow with the layout:
// any layout of up to 99 tracks of 99 indexes fits.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/modes.h"
#include "formats/track_types.h"

namespace kl {

class UiServices;

inline constexpr int kCueSheetEntrySize = 8;
inline constexpr int kLeadInTocEntrySize = 16;
inline constexpr uint8_t kLeadOutTrackNumber = 0xAA;

inline constexpr std::string_view kIllegalBpsMode1 = "Illegal BPS detected for Mode 1 track";
inline constexpr std::string_view kIllegalBpsMode2 = "Illegal BPS detected for Mode 2 track";

// A source of whole 2352-byte sectors, sync and header included, with or without sub-channel
// bytes after each (2368 with P-Q, 2448 with P-W): the recorder is sent the 2352.
bool RawSource(const TTrackImageData& track);

// 01h for an audio track, 41h (data track, ADR 1) for every other.
uint8_t TrackCtlAdr(const TTrackImageData& track);

struct CueDataForms {
  uint8_t track = 0;  // the track's own entries
  uint8_t lead = 0;   // the lead-in entry (first track) and the lead-out entry (last track)
  bool illegal = false;
};
// The data forms of a track by its mode and source bytes per sector. A data track whose bytes
// per sector do not fit its mode gets track form 00h and `illegal`.
CueDataForms TrackDataForms(const TTrackImageData& track);

// The cue sheet, 8 bytes an entry. The error box of a track whose bytes per sector do not fit
// its mode is shown once for each of its entries. A postgap belongs to its track's last index.
std::vector<uint8_t> BuildCueSheet(const std::vector<TTrackImageData>& tracks, UiServices& ui);

// The lead-in table of contents, 16 bytes an entry: one per track (its INDEX 01: an INDEX 00
// held in the file is skipped, so the table agrees with the disc's Q), then A0, A1, A2.
std::vector<uint8_t> BuildLeadInToc(const std::vector<TTrackImageData>& tracks,
                                    SessionFormat discType);

// Sectors of the track's INDEX 00 part held in its image file (0 when it holds none).
int32_t IndexZeroLength(const TTrackImageData& track);

}  // namespace kl
