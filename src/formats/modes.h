// The modes the core hands around — of a layout track, of a raw sector, of a session — and the
// established texts they are known by. Text turns into one of these where it comes in (a cue
// sheet, the command line) and back into text only where it goes out (log lines, list rows).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kl {

// A layout track's mode. kOther stands for a cue sheet's own word that names none of the three
// ("Cdg"); the track keeps that word to show it (TTrackImageData::ModeWord).
enum class TrackMode : uint8_t { kAudio, kMode1, kMode2, kOther };
// "Audio", "Mode1", "Mode2"; kOther has no text of its own and gives "".
std::string_view TrackModeText(TrackMode mode);
// One of the three texts, exactly; nothing for any other word.
std::optional<TrackMode> ParseTrackMode(std::string_view text);

// What a raw sector holds. kMode2 is Mode 2 without its form told apart; kUnknown is a sector
// whose kind is not known (a mode byte other than 1 or 2, or no kind asked for).
enum class SectorMode : uint8_t { kUnknown, kAudio, kMode1, kMode2, kM2F1, kM2F2 };
// "Unknown", "Audio", "Mode1", "Mode2", "M2F1", "M2F2".
std::string_view SectorModeText(SectorMode mode);
std::optional<SectorMode> ParseSectorMode(std::string_view text);

// The session format of the write parameters page, which is what the layout calls its disc
// type; kUnknown until the layout has looked at its tracks.
enum class SessionFormat : uint8_t { kUnknown, kCdDaOrCdRom, kCdRomXa };
// "Unknown", "CD-DA or CD-ROM", "CD-ROM XA".
std::string_view SessionFormatText(SessionFormat format);
std::optional<SessionFormat> ParseSessionFormat(std::string_view text);

}  // namespace kl
