// The TOC answers of a drive turned into the Explorer's rows and what the status bars count, and
// the size estimates and totals of the list. A drive's answer is untrusted: every descriptor
// read lies within the bytes the drive returned and its own length field; an answer that does
// not hold what it claims is no TOC, and the parse says why (the window then says the CD may be
// blank). The texts are made where they are shown (toc_texts.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "explorer/track_data.h"

namespace kl {

// The disc type of a session's first track item (A0, PSEC).
enum class TocDiscType : uint8_t { kCdDaOrCdRom, kCdI, kCdRomXa, kUnknown };

// What one TOC read gives the window.
struct TocContents {
  std::vector<TTrackData> rows;  // Mode not yet probed; SizeSectors holds the lead-out
  // The full TOC's, of its last session; the TOC format leaves it to the rows' modes.
  std::optional<TocDiscType> discType;
  int32_t leadOut = 0;  // of the last session
  // The full TOC's count; the TOC format takes it from SESSIONINFO.
  std::optional<int> sessions;
};

// Why an answer is no TOC.
enum class TocFault : uint8_t {
  kNoHeader,          // not even the four header bytes
  kTooManyTracks,     // more track descriptors than a disc has tracks (99)
  kNoTrack,           // the TOC format's lead-out came first; the full TOC listed no track
  kNoLeadOut,         // the TOC format's answer ends without its lead-out descriptor
  kSessionsReversed,  // the full TOC's last session number is below its first
  kNoSessionItems,    // a session of the full TOC lacks its A0, A1 or A2 item
  kBadTrackRange,     // A0 and A1 name no track range from 1 to 99
  kMissingTrack,      // a track of A0's to A1's range has no descriptor
};

// What one parse gives: the contents, or why there are none.
class TocParse {
 public:
  // Implicit, so that a parser returns either as it is.
  TocParse(TocContents contents) : result_(std::move(contents)) {}
  TocParse(TocFault fault) : result_(fault) {}
  explicit operator bool() const { return std::holds_alternative<TocContents>(result_); }
  // Only when there are contents.
  TocContents& operator*() { return std::get<TocContents>(result_); }
  const TocContents& operator*() const { return std::get<TocContents>(result_); }
  TocContents* operator->() { return &**this; }
  const TocContents* operator->() const { return &**this; }
  // Nothing when there are contents.
  std::optional<TocFault> Fault() const {
    if (const TocFault* fault = std::get_if<TocFault>(&result_)) return *fault;
    return std::nullopt;
  }

 private:
  std::variant<TocContents, TocFault> result_;
};

// The part of an answer the drive really gave: the returned bytes, cut to the length field.
std::span<const uint8_t> TocAnswerBytes(std::span<const uint8_t> buffer, uint32_t transferred);

// SESSIONINFO: the last session number (byte 3); nothing when the answer is too short.
std::optional<uint8_t> ParseSessionInfo(std::span<const uint8_t> answer);

// Format 0 ("TOC"): one row per track descriptor the drive returned, up to the lead-out (AA)
// descriptor whose address becomes the last row's SizeSectors and the lead-out.
TocParse ParseTocAnswer(std::span<const uint8_t> answer, uint8_t session, bool msf);

// Format 2 ("TOC Full", times binary): per session the A0, A1, A2 items and the track
// descriptors from A0's first to A1's last track.
TocParse ParseFullTocAnswer(std::span<const uint8_t> answer);

// The TOC format's disc type, from the probed rows: CD-ROM XA when a row is Mode 2.
TocDiscType TocModeDiscType(const std::vector<TTrackData>& rows);

// Sizes and boundaries over the whole list, in list order.
void EstimateTrackSizes(std::vector<TTrackData>& rows);

// The seven columns of a row; the two size columns empty until sized. `fullToc` picks the track
// number column (Point, else TNO).
std::vector<std::string> RowColumnTexts(const TTrackData& row, bool fullToc, bool sized);

struct SelectionTotals {
  int32_t allSectors = 0;
  int32_t selectedSectors = 0;
  size_t selectedTracks = 0;
  size_t tracks = 0;
  int64_t selectedBytes = 0;
};
// Nothing for an empty list. `selected` has one entry per row.
std::optional<SelectionTotals> UpdateSelectionTotals(const std::vector<TTrackData>& rows,
                                                     const std::vector<bool>& selected);

}  // namespace kl
