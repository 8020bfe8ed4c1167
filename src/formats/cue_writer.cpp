/*
 * Builds the sheet in one walk over the document, appending each finished line to a single string,
 * so the order of lines follows the nesting of files, tracks and indexes. Values go out as the
 * document holds them: the caller must supply numbers in range and indexes in rising order.
 */
#include "formats/cue_writer.h"

#include <cstdio>

#include "formats/calculations.h"

namespace kl {
namespace {

std::string_view TypeWord(const CueTrack& track) {
  switch (track.type) {
    case CueTrackType::kAudio:
      return "AUDIO";
    case CueTrackType::kMode1Raw:
      return "MODE1/2352";
    case CueTrackType::kMode2Raw:
      return "MODE2/2352";
    case CueTrackType::kOther:
      break;
  }
  // The view points into the track itself, so it is valid only while the track lives and stays
  // unchanged.
  return track.otherType;
}

// Pads to at least two digits: 7 gives 07, while 100 would stay three digits long.
std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

void AddLine(std::string& text, std::string_view indent, std::string_view line) {
  text += indent;
  text += line;
  text += kCueLineEnd;
}

}  // namespace

std::string CueSheetText(const CueDocument& document) {
  constexpr std::string_view kTrackIndent = "  ";
  constexpr std::string_view kEntryIndent = "    ";
  std::string text;
  if (!document.catalog.empty()) AddLine(text, "", "CATALOG " + document.catalog);
  for (const CueFile& file : document.files) {
    AddLine(text, "", "FILE \"" + file.name + "\" BINARY");
    for (const CueTrack& track : file.tracks) {
      AddLine(text, kTrackIndent,
              "TRACK " + TwoDigits(track.number) + " " + std::string(TypeWord(track)));
      if (!track.isrc.empty()) AddLine(text, kEntryIndent, "ISRC " + track.isrc);
      // At 75 frames to a second, a gap of 150 frames is written as 00:02:00.
      if (track.pregap > 0) {
        AddLine(text, kEntryIndent, "PREGAP " + MsfText(FramesToMsf(track.pregap)));
      }
      for (const CueIndex& index : track.indexes) {
        AddLine(text, kEntryIndent,
                "INDEX " + TwoDigits(index.number) + " " + MsfText(FramesToMsf(index.frames)));
      }
      if (track.postgap > 0) {
        AddLine(text, kEntryIndent, "POSTGAP " + MsfText(FramesToMsf(track.postgap)));
      }
    }
  }
  return text;
}

}  // namespace kl
