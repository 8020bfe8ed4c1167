// The layout's track record, shared by every importer, writer, checker and converter.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/modes.h"

namespace kl {

inline constexpr int kMaxTrackIndexes = 100;  // INDEX 00 to 99

struct TTrackIndex {
  int32_t Number = 0;    // 0 for INDEX 00
  int32_t Position = 0;  // sectors from the start of the image file
  int32_t Length = 0;    // sectors up to the next index (the last one runs to the track's end)
};

// Bytes of a track's INDEX 00 that lie in another file, ahead of the track's own: a cue sheet
// that leaves each gap at the end of the previous track's file. Read before the track's own
// bytes; a last part-sector is completed with silence.
struct TTrackLeadPiece {
  std::string FileName;  // empty when the track has none
  int64_t Offset = 0;
  int64_t Bytes = 0;

  friend bool operator==(const TTrackLeadPiece&, const TTrackLeadPiece&) = default;
};

// Where a track's sectors come from, for every reader alike: the lead piece (if any), then the
// image file from StartOffset up to EndOffset (SizeInBytes bytes, not always whole sectors), then
// silence up to SizeInSectors.
struct TTrackImageData {
  bool HasIndexZero = false;
  int32_t Pregap = 0;         // pregap sectors the file does not hold
  int32_t StartOffset = 0;    // byte offset of the track's first stored sector
  int32_t SizeInSectors = 0;  // stored sectors, an INDEX 00 part and the lead piece included
  int32_t TrackNumber = 0;
  int32_t SizeInBytes = 0;  // bytes the image file holds for the track, from StartOffset
  int32_t IndexCount = 0;
  std::array<TTrackIndex, kMaxTrackIndexes> Indexes{};
  int32_t EndSector = 0;
  int32_t EndOffset = 0;  // byte offset just past the track's data
  int32_t Postgap = 0;
  bool ModeChange = false;
  // A track nobody has given a mode is of none of the three, with an empty word.
  TrackMode Mode = TrackMode::kOther;
  std::string ModeWord;  // with Mode kOther: the cue sheet's own word ("Cdg"), else empty
  std::string FilePath;  // folder of the image file, ending in a separator
  std::string FileName;  // full path; every reader opens the file by this alone
  std::string FileExt;   // single-file import: extension as typed, dot included
  std::string FileType;  // cue import: type word of the FILE line
  int32_t SourceBPS = 2352;
  TTrackLeadPiece Lead;
  bool SwapBytes = false;  // big-endian audio (MOTOROLA): every 16-bit sample swapped as read

  friend bool operator==(const TTrackImageData&, const TTrackImageData&) = default;
};

// The mode as the track shows it: "Audio", "Mode1", "Mode2" or the cue sheet's own word.
inline std::string_view TrackModeName(const TTrackImageData& track) {
  return track.Mode == TrackMode::kOther ? std::string_view(track.ModeWord)
                                         : TrackModeText(track.Mode);
}

inline bool operator==(const TTrackIndex& a, const TTrackIndex& b) {
  return a.Number == b.Number && a.Position == b.Position && a.Length == b.Length;
}

}  // namespace kl
