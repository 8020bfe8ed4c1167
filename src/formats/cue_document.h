// A cue sheet as the program writes one, as values: the disc's own lines, then each FILE with
// its TRACKs, their gaps and INDEX positions. CueSheetText (cue_writer.h) turns it into text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kl {

// The type word of a TRACK line. The program keeps every data sector whole, so its data tracks
// are 2352-byte ones; kOther writes a word of the track's own (CueTrack::otherType).
enum class CueTrackType : uint8_t { kAudio, kMode1Raw, kMode2Raw, kOther };

struct CueIndex {
  int number = 1;      // 0 for INDEX 00, up to 99
  int32_t frames = 0;  // from the start of the track's FILE, 75 to a second; never negative

  friend bool operator==(const CueIndex&, const CueIndex&) = default;
};

struct CueTrack {
  int number = 1;  // 1 to 99
  CueTrackType type = CueTrackType::kAudio;
  std::string otherType;  // with kOther: the word as it is written
  // FLAGS, PERFORMER and TITLE lines would stand beside the ISRC line, before the gaps.
  std::string isrc;  // empty: no ISRC line
  // Silence around the track that its FILE does not hold, in frames; 0 writes no line.
  int32_t pregap = 0;
  std::vector<CueIndex> indexes;  // in rising order, as the lines follow each other
  int32_t postgap = 0;

  friend bool operator==(const CueTrack&, const CueTrack&) = default;
};

// Every FILE the program names holds raw sectors: its type word is BINARY.
struct CueFile {
  std::string name;  // as the sheet names it: a path relative to the sheet's folder, or absolute
  std::vector<CueTrack> tracks;

  friend bool operator==(const CueFile&, const CueFile&) = default;
};

struct CueDocument {
  // The disc's PERFORMER and TITLE would stand beside CATALOG, before the first FILE.
  std::string catalog;  // the 13-digit catalogue number; empty: no CATALOG line
  std::vector<CueFile> files;

  friend bool operator==(const CueDocument&, const CueDocument&) = default;
};

}  // namespace kl
