/*
 * Holds one table per enum and passes every lookup, in either direction, to the shared table
 * search. The first matching row wins, so values and texts must each be unique within a table for
 * a text to survive the round trip.
 */
#include "formats/modes.h"

#include "formats/enum_texts.h"

namespace kl {

namespace {

// The size must equal the number of rows: a larger one would add rows that pair the enum's zero
// value with an empty text, which parsing would then accept.
constexpr EnumTexts<TrackMode, 3> kTrackModeTexts = {{
    {TrackMode::kAudio, "Audio"},
    {TrackMode::kMode1, "Mode1"},
    {TrackMode::kMode2, "Mode2"},
}};

constexpr EnumTexts<SectorMode, 6> kSectorModeTexts = {{
    {SectorMode::kUnknown, "Unknown"},
    {SectorMode::kAudio, "Audio"},
    {SectorMode::kMode1, "Mode1"},
    {SectorMode::kMode2, "Mode2"},
    {SectorMode::kM2F1, "M2F1"},
    {SectorMode::kM2F2, "M2F2"},
}};

constexpr EnumTexts<SessionFormat, 3> kSessionFormatTexts = {{
    {SessionFormat::kUnknown, "Unknown"},
    {SessionFormat::kCdDaOrCdRom, "CD-DA or CD-ROM"},
    {SessionFormat::kCdRomXa, "CD-ROM XA"},
}};

}  // namespace

std::string_view TrackModeText(TrackMode mode) {
  return EnumText(kTrackModeTexts, mode);
}

std::optional<TrackMode> ParseTrackMode(std::string_view text) {
  return ParseEnumText(kTrackModeTexts, text);
}

std::string_view SectorModeText(SectorMode mode) {
  return EnumText(kSectorModeTexts, mode);
}

std::optional<SectorMode> ParseSectorMode(std::string_view text) {
  return ParseEnumText(kSectorModeTexts, text);
}

std::string_view SessionFormatText(SessionFormat format) {
  return EnumText(kSessionFormatTexts, format);
}

std::optional<SessionFormat> ParseSessionFormat(std::string_view text) {
  return ParseEnumText(kSessionFormatTexts, text);
}

}  // namespace kl
