// What is on an emulated disc besides its sectors: the medium, its closed sessions and every
// recorded track, and the text form in which the disc folder keeps it (README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kl::vdrive {

enum class Medium : uint8_t { kCdr, kCdrw, kPressed };
// "cd-r", "cd-rw", "pressed": the words of the disc description.
std::string_view MediumText(Medium medium);
std::optional<Medium> ParseMedium(std::string_view text);
// A disc a recorder writes: CD-R or CD-RW, with an ATIP.
inline bool Recordable(Medium medium) {
  return medium != Medium::kPressed;
}

// How a track's sectors are laid out; decides the fields READ CD can cut out of them.
enum class TrackData : uint8_t { kAudio, kMode1, kMode2, kMode2Formless };
// "audio", "mode1", "mode2", "mode2-formless": the words of the disc description.
std::string_view TrackDataText(TrackData data);
std::optional<TrackData> ParseTrackData(std::string_view text);

// One sector slot of the store: the 2352 main-channel bytes as a reader gets them (data
// sectors descrambled) followed by the 96 raw P-W sub-channel bytes.
inline constexpr int kMainSize = 2352;
inline constexpr int kSubSize = 96;
inline constexpr int kSlotSize = kMainSize + kSubSize;
// Slot 0 holds the first block of the first pregap.
inline constexpr int32_t kFirstSlotLba = -150;
// The last block that minute-second-frame addressing reaches before it turns into lead-in time.
inline constexpr int32_t kLastProgramLba = 89 * 4500 + 59 * 75 + 74 - 150;

// Lead-in and lead-out of the usual blank media, from their ATIP.
inline constexpr int32_t kAtipLeadIn = -11634;     // 97:26:66
inline constexpr int32_t kAtipLeadOut74 = 336225;  // 74:45:00
inline constexpr int32_t kAtipLeadOut80 = 359849;  // 79:59:74

// Blocks between sessions: the lead-out of the first session is 90 s long, later ones 30 s;
// every lead-in 60 s; a session's first track starts after a 150-block pregap.
inline constexpr int32_t kFirstLeadOutBlocks = 6750;
inline constexpr int32_t kLaterLeadOutBlocks = 2250;
inline constexpr int32_t kLeadInBlocks = 4500;
inline constexpr int32_t kFirstPregapBlocks = 150;

struct DiscTrack {
  int number = 0;
  int session = 0;
  uint8_t control = 0;  // the Q CONTROL nibble: 4 data, 0 audio, plus copy and pre-emphasis
  TrackData data = TrackData::kAudio;
  int32_t first = 0;           // first block of the track's pregap
  int32_t start = 0;           // INDEX 01, the address of the TOC
  int32_t end = 0;             // the next track's first block, or the lead-out
  int32_t headUnreadable = 0;  // link and run-in blocks from `first` on
  int32_t tailUnreadable = 0;  // run-out blocks before `end`
  bool tao = false;            // written track-at-once: listed in the PMA
  friend bool operator==(const DiscTrack&, const DiscTrack&) = default;
};

// Multi-session field of the write parameters that closed a session.
inline constexpr uint8_t kMultiFinal = 0;   // no B0 pointer
inline constexpr uint8_t kMultiNoNext = 1;  // B0 = FF:FF:FF
inline constexpr uint8_t kMultiNext = 3;    // B0 = the next program area

struct DiscSession {
  int number = 0;
  int32_t leadOut = 0;
  uint8_t format = 0;  // 00h, 10h or 20h, the disc type of the session's lead-in
  uint8_t multiSession = kMultiFinal;
  friend bool operator==(const DiscSession&, const DiscSession&) = default;
};

// Blocks a reader cannot find: raw disc-at-once blocks whose Q or header did not carry their own
// address.
struct BlockRange {
  int32_t first = 0;
  int32_t count = 0;
  friend bool operator==(const BlockRange&, const BlockRange&) = default;
};
inline constexpr size_t kMaxUnreadableRanges = 1000;

struct DiscState {
  Medium medium = Medium::kCdr;
  int32_t atipLeadIn = kAtipLeadIn;
  int32_t atipLeadOut = kAtipLeadOut80;
  // A disc-at-once or session-at-once recording that stopped half-way: nothing on it reads
  // and nothing more can be written, as with a real coaster.
  bool spoilt = false;
  std::vector<DiscSession> sessions;   // closed sessions in order
  std::vector<DiscTrack> tracks;       // recorded tracks in order, an open session's included
  std::vector<BlockRange> unreadable;  // in order, apart from each other

  friend bool operator==(const DiscState&, const DiscState&) = default;

  bool Blank() const { return !spoilt && tracks.empty() && sessions.empty(); }
  // No further session can be recorded (also true of a pressed or spoilt disc).
  bool Closed() const;
  // The session that writing continues; sessions.size() + 1.
  int OpenSession() const { return static_cast<int>(sessions.size()) + 1; }
  // First block (pregap) of the next session's first track.
  int32_t NextProgramStart() const;
  // Lead-in start of the next session.
  int32_t NextLeadInStart() const;
  // Tracks of the open session, which is not closed yet.
  int OpenTrackCount() const;
  const DiscTrack* FindTrack(int number) const;
  // The recorded track whose blocks include lba, or null.
  const DiscTrack* TrackAt(int32_t lba) const;
  bool Unreadable(int32_t lba) const;
  int FirstTrackOf(int session) const;
  int LastTrackOf(int session) const;
};

DiscState BlankCdr(int minutes);

// Adds lba to ranges kept in order; past kMaxUnreadableRanges the last range grows instead, so
// that a disc with blocks bad all over reads as bad from there on.
void AddUnreadable(std::vector<BlockRange>& ranges, int32_t lba);

// The disc folder's text form of a state, and back. Parsing checks every number it reads, since
// the folder may have been edited or damaged; returns true when the text is not a valid state.
std::string SerializeDiscState(const DiscState& state);
[[nodiscard]] bool ParseDiscState(std::string_view text, DiscState& state, std::string& error);

}  // namespace kl::vdrive
