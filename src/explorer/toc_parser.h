// The TOC answers of a drive turned into the Explorer's rows and texts, and the size estimates
// and totals of the list. A drive's answer is untrusted: every descriptor read lies within the
// bytes the drive returned and its own length field; an answer that does not hold what it
// claims is no TOC (the window then says the CD may be blank).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "explorer/track_data.h"

namespace kl {

// What one TOC read gives the window. Empty texts are panels the read leaves as they were.
struct TocContents {
  std::vector<TTrackData> rows;  // Mode not yet probed; SizeSectors holds the lead-out
  std::string discType;          // DiscStatusBar panel 0
  std::string discSize;          // panel 1
  std::string sessions;          // panel 2 (the full TOC; TOC mode takes it from SESSIONINFO)
  std::string tracksSelected;    // StatusBar1 panel 0
};

// The part of an answer the drive really gave: the returned bytes, cut to the length field.
std::span<const uint8_t> TocAnswerBytes(std::span<const uint8_t> buffer, uint32_t transferred);

// SESSIONINFO: the last session number (byte 3); nothing when the answer is too short.
std::optional<uint8_t> ParseSessionInfo(std::span<const uint8_t> answer);

// Format 0 ("TOC"): one row per track descriptor the drive returned, up to the lead-out (AA)
// descriptor whose address becomes the last row's SizeSectors. Nothing when no track or no
// lead-out descriptor lies within the answer.
std::optional<TocContents> ParseTocAnswer(std::span<const uint8_t> answer, uint8_t session,
                                          bool msf);

// Format 2 ("TOC Full", times binary): per session the A0, A1, A2 items and the track
// descriptors from A0's first to A1's last track. Nothing when a session lacks one of them.
std::optional<TocContents> ParseFullTocAnswer(std::span<const uint8_t> answer);

// "Disc Type: CD-ROM XA" when a row is "Mode2", else "Disc Type: CD-DA or CD-ROM".
std::string TocModeDiscType(const std::vector<TTrackData>& rows);

// Sizes and boundaries over the whole list, in list order.
void EstimateTrackSizes(std::vector<TTrackData>& rows);

// The seven columns of a row; the two size columns empty until sized. `fullToc` picks the track
// number column (Point, else TNO).
std::vector<std::string> RowColumnTexts(const TTrackData& row, bool fullToc, bool sized);

struct SelectionTotals {
  int32_t allSectors = 0;
  int32_t selectedSectors = 0;
  std::string tracksSelected;   // "1/3 Track(s) Selected"
  std::string sectorsSelected;  // "4500 sectors"
  std::string megabytes;        // "10 MB"
};
// Nothing for an empty list. `selected` has one entry per row.
std::optional<SelectionTotals> UpdateSelectionTotals(const std::vector<TTrackData>& rows,
                                                     const std::vector<bool>& selected);

}  // namespace kl
