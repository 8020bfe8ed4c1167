/*
 * Turns the text description of a disc into a DiscState and back, and works out from that state
 * where sessions, tracks and unreadable blocks lie. ParseDiscState takes the text a line at a
 * time, cuts up and range-checks the key=value lines through Fields, and gathers the result in a
 * scratch state that Consistent judges as a whole before it replaces the caller's. The lookups on
 * DiscState lean on the order Consistent has established, so code that builds a state by other
 * means has to keep the same relations.
 */
#include "vdrive/disc_state.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

#include "formats/enum_texts.h"
#include "formats/text.h"

namespace kl::vdrive {

namespace {

constexpr std::string_view kHeader = "kestralune-virtual-disc 1";

constexpr EnumTexts<Medium, 3> kMediumTexts = {
    {{Medium::kCdr, "cd-r"}, {Medium::kCdrw, "cd-rw"}, {Medium::kPressed, "pressed"}}};
constexpr EnumTexts<TrackData, 4> kTrackDataTexts = {
    {{TrackData::kAudio, "audio"},
     {TrackData::kMode1, "mode1"},
     {TrackData::kMode2, "mode2"},
     {TrackData::kMode2Formless, "mode2-formless"}}};

// The key=value words of a line after its keyword.
class Fields {
 public:
  // A repeated key, an empty key or a word without '=' fails, while an empty value passes here.
  // The map holds views into the line, so the text has to outlive this object.
  bool Read(const std::vector<std::string_view>& words) {
    for (size_t i = 1; i < words.size(); ++i) {
      const size_t eq = words[i].find('=');
      if (eq == std::string_view::npos || eq == 0) return false;
      if (!values_.emplace(words[i].substr(0, eq), words[i].substr(eq + 1)).second) return false;
    }
    return true;
  }
  // Fails (false) when missing, not a number or outside [low, high].
  bool Get(std::string_view key, int64_t low, int64_t high, int64_t& value, int base = 10) {
    const auto it = values_.find(key);
    if (it == values_.end()) return false;
    const std::optional<int64_t> number = ParseInt<int64_t>(it->second, low, high, base);
    if (!number) return false;
    value = *number;
    // Successful lookups are counted, not distinct keys, so asking twice for the same key would
    // upset AllUsed.
    used_++;
    return true;
  }
  bool GetText(std::string_view key, std::string_view& value) {
    const auto it = values_.find(key);
    if (it == values_.end()) return false;
    value = it->second;
    used_++;
    return true;
  }
  // Catches unknown keys: a session line with its four keys and a stray fifth leaves used_ at 4
  // against 5 entries and is refused.
  bool AllUsed() const { return used_ == values_.size(); }

 private:
  std::map<std::string_view, std::string_view> values_;
  size_t used_ = 0;
};

bool ParseSessionLine(const std::vector<std::string_view>& words, DiscSession& session) {
  Fields fields;
  int64_t number = 0, leadOut = 0, format = 0, multi = 0;
  // The lead-out is one past the session's last block, hence the + 1 on its upper bound. Format is
  // read in base 16, so the text 10 becomes 0x10, not ten.
  if (!fields.Read(words) || !fields.Get("number", 1, 99, number) ||
      !fields.Get("lead-out", 1, kLastProgramLba + 1, leadOut) ||
      !fields.Get("format", 0, 0xFF, format, 16) || !fields.Get("multi", 0, 3, multi) ||
      !fields.AllUsed()) {
    return false;
  }
  if ((format != 0x00 && format != 0x10 && format != 0x20) || multi == 2) return false;
  session = {static_cast<int>(number), static_cast<int32_t>(leadOut), static_cast<uint8_t>(format),
             static_cast<uint8_t>(multi)};
  return true;
}

bool ParseTrackLine(const std::vector<std::string_view>& words, DiscTrack& track) {
  Fields fields;
  int64_t number = 0, session = 0, control = 0, first = 0, start = 0, end = 0, head = 0, tail = 0,
          tao = 0;
  std::string_view data;
  if (!fields.Read(words) || !fields.Get("number", 1, 99, number) ||
      !fields.Get("session", 1, 99, session) || !fields.Get("control", 0, 15, control) ||
      !fields.GetText("data", data) ||
      !fields.Get("first", kFirstSlotLba, kLastProgramLba, first) ||
      !fields.Get("start", kFirstSlotLba, kLastProgramLba, start) ||
      !fields.Get("end", kFirstSlotLba + 1, kLastProgramLba + 1, end) ||
      !fields.Get("head", 0, kLastProgramLba, head) ||
      !fields.Get("tail", 0, kLastProgramLba, tail) || !fields.Get("tao", 0, 1, tao) ||
      !fields.AllUsed()) {
    return false;
  }
  // The unreadable head has to fit into the pregap and the tail into the blocks from start on:
  // with first=1000, start=1150 and end=2000, head may be at most 150 and tail at most 850. An
  // empty pregap is allowed.
  if (!(first <= start && start < end) || head > start - first || tail > end - start) {
    return false;
  }
  const std::optional<TrackData> known = ParseTrackData(data);
  if (!known) return false;
  track.data = *known;
  track.number = static_cast<int>(number);
  track.session = static_cast<int>(session);
  track.control = static_cast<uint8_t>(control);
  track.first = static_cast<int32_t>(first);
  track.start = static_cast<int32_t>(start);
  track.end = static_cast<int32_t>(end);
  track.headUnreadable = static_cast<int32_t>(head);
  track.tailUnreadable = static_cast<int32_t>(tail);
  track.tao = tao != 0;
  return true;
}

bool ParseUnreadableLine(const std::vector<std::string_view>& words, BlockRange& range) {
  Fields fields;
  int64_t first = 0, count = 0;
  if (!fields.Read(words) || !fields.Get("first", kFirstSlotLba, kLastProgramLba, first) ||
      !fields.Get("count", 1, kLastProgramLba, count) || !fields.AllUsed()) {
    return false;
  }
  range = {static_cast<int32_t>(first), static_cast<int32_t>(count)};
  return true;
}

// The relations between tracks and sessions that every reader of the state relies on.
bool Consistent(const DiscState& state) {
  if (state.medium == Medium::kPressed && state.sessions.empty() && !state.spoilt) return false;
  for (size_t i = 0; i < state.sessions.size(); ++i) {
    // Numbers run 1, 2, 3 without a gap, which lets OpenSession() be derived from the count. A
    // session can be followed by another only if it was closed with kMultiNext.
    if (state.sessions[i].number != static_cast<int>(i) + 1) return false;
    if (i + 1 < state.sessions.size() && state.sessions[i].multiSession != kMultiNext) {
      return false;
    }
  }
  for (size_t i = 1; i < state.unreadable.size(); ++i) {
    const BlockRange& previous = state.unreadable[i - 1];
    // Touching ranges are refused like overlapping ones: after first=100 count=5, which covers 100
    // to 104, the next may start at 106 but not at 105.
    if (state.unreadable[i].first <= static_cast<int64_t>(previous.first) + previous.count) {
      return false;
    }
  }
  if (state.unreadable.size() > kMaxUnreadableRanges) return false;
  const int openSession = state.OpenSession();
  for (size_t i = 0; i < state.tracks.size(); ++i) {
    const DiscTrack& track = state.tracks[i];
    // Tracks may lie one session past the closed ones, and there only while the disc is open. With
    // one session closed, session=2 fits after multi=3 but not after multi=0; session=3 is refused
    // either way.
    if (track.session > openSession || (state.Closed() && track.session == openSession)) {
      return false;
    }
    if (i > 0) {
      const DiscTrack& previous = state.tracks[i - 1];
      // The first track may carry any number the parser accepts; from there on numbers rise by one
      // and no track starts before its predecessor ends.
      if (track.number != previous.number + 1 || track.session < previous.session ||
          track.first < previous.end) {
        return false;
      }
      if (track.session == previous.session && track.first != previous.end) return false;
    }
  }
  for (const DiscSession& session : state.sessions) {
    const int first = state.FirstTrackOf(session.number);
    const int last = state.LastTrackOf(session.number);
    // A closed session needs a track, and its last one has to run right up to the lead-out.
    // Testing first against 0 beforehand keeps FindTrack from returning null, as last is then the
    // number of a track just found.
    if (first == 0 || state.FindTrack(last)->end != session.leadOut) return false;
    const DiscTrack* next = state.FindTrack(last + 1);
    if (next && next->first < session.leadOut) return false;
  }
  return true;
}

}  // namespace

// The newest session decides: multi 3 leaves a recordable disc open, 0 and 1 close it. Without
// closed sessions it is open, even when it already has tracks.
bool DiscState::Closed() const {
  if (spoilt || medium == Medium::kPressed) return true;
  return !sessions.empty() && sessions.back().multiSession != kMultiNext;
}

// The gap depends on which session was closed last. A lead-out at 10000 gives 10000 + 6750 + 4500
// = 21250 after the first session, but 10000 + 2250 + 4500 = 16750 after a later one.
int32_t DiscState::NextProgramStart() const {
  if (sessions.empty()) return kFirstSlotLba;
  const int32_t leadOut = sessions.back().leadOut;
  const int32_t leadOutBlocks = sessions.size() == 1 ? kFirstLeadOutBlocks : kLaterLeadOutBlocks;
  return leadOut + leadOutBlocks + kLeadInBlocks;
}

// Without a closed session there is no lead-out to count from, so the ATIP supplies the address.
int32_t DiscState::NextLeadInStart() const {
  if (sessions.empty()) return atipLeadIn;
  return NextProgramStart() - kLeadInBlocks;
}

int DiscState::OpenTrackCount() const {
  int count = 0;
  for (const DiscTrack& track : tracks) count += track.session == OpenSession() ? 1 : 0;
  return count;
}

const DiscTrack* DiscState::FindTrack(int number) const {
  for (const DiscTrack& track : tracks) {
    if (track.number == number) return &track;
  }
  return nullptr;
}

// Pregap blocks belong to the track, the block at end does not. Blocks in the gap between two
// sessions yield null.
const DiscTrack* DiscState::TrackAt(int32_t lba) const {
  for (const DiscTrack& track : tracks) {
    if (lba >= track.first && lba < track.end) return &track;
  }
  return nullptr;
}

// Finds the first range starting past lba; as ranges are sorted and apart, only the one before it
// can hold lba. With {100, 5} and {200, 10}, 104 is 4 blocks into the first range and unreadable,
// 105 is not. An lba before the first range stops at the begin() test, without which std::prev
// would step out of the vector.
bool DiscState::Unreadable(int32_t lba) const {
  const auto after =
      std::upper_bound(unreadable.begin(), unreadable.end(), lba,
                       [](int32_t value, const BlockRange& range) { return value < range.first; });
  return after != unreadable.begin() && lba - std::prev(after)->first < std::prev(after)->count;
}

// Looks at the last range alone, so addresses have to arrive in ascending order; one already
// covered changes nothing. After {100, 5}, address 105 extends the count to 6, while 107 opens
// {107, 1}. With the list full, 107 instead stretches the last range to 8 blocks, taking in 105
// and 106 as well.
void AddUnreadable(std::vector<BlockRange>& ranges, int32_t lba) {
  if (!ranges.empty()) {
    BlockRange& last = ranges.back();
    if (lba < last.first + last.count) return;
    if (lba == last.first + last.count || ranges.size() == kMaxUnreadableRanges) {
      last.count = lba - last.first + 1;
      return;
    }
  }
  ranges.push_back({lba, 1});
}

// Returns 0 for a session without tracks; parsed track numbers start at 1.
int DiscState::FirstTrackOf(int session) const {
  for (const DiscTrack& track : tracks) {
    if (track.session == session) return track.number;
  }
  return 0;
}

int DiscState::LastTrackOf(int session) const {
  int last = 0;
  for (const DiscTrack& track : tracks) {
    if (track.session == session) last = track.number;
  }
  return last;
}

// Any value other than 74 gives the 80-minute lead-out.
DiscState BlankCdr(int minutes) {
  DiscState state;
  state.atipLeadOut = minutes == 74 ? kAtipLeadOut74 : kAtipLeadOut80;
  return state;
}

std::string_view MediumText(Medium medium) {
  return EnumText(kMediumTexts, medium);
}

std::optional<Medium> ParseMedium(std::string_view text) {
  return ParseEnumText(kMediumTexts, text);
}

std::string_view TrackDataText(TrackData data) {
  return EnumText(kTrackDataTexts, data);
}

std::optional<TrackData> ParseTrackData(std::string_view text) {
  return ParseEnumText(kTrackDataTexts, text);
}

// Sessions go out before tracks because the parser refuses a session line once it has seen a
// track.
std::string SerializeDiscState(const DiscState& state) {
  std::ostringstream out;
  out << kHeader << '\n';
  out << "medium " << MediumText(state.medium) << '\n';
  out << "atip lead-in=" << state.atipLeadIn << " lead-out=" << state.atipLeadOut << '\n';
  if (state.spoilt) out << "spoilt\n";
  for (const DiscSession& session : state.sessions) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Two hex digits without a prefix, 0x20 as 20, to match the base 16 ParseSessionLine reads.
    out << "session number=" << session.number << " lead-out=" << session.leadOut
        << " format=" << kHex[session.format >> 4] << kHex[session.format & 15]
        << " multi=" << static_cast<int>(session.multiSession) << '\n';
  }
  for (const DiscTrack& track : state.tracks) {
    out << "track number=" << track.number << " session=" << track.session
        << " control=" << static_cast<int>(track.control) << " data=" << TrackDataText(track.data)
        << " first=" << track.first << " start=" << track.start << " end=" << track.end
        << " head=" << track.headUnreadable << " tail=" << track.tailUnreadable
        << " tao=" << (track.tao ? 1 : 0) << '\n';
  }
  for (const BlockRange& range : state.unreadable) {
    out << "unreadable first=" << range.first << " count=" << range.count << '\n';
  }
  return out.str();
}

// On failure state stays untouched and error holds the reason; on success error is left as it was.
bool ParseDiscState(std::string_view text, DiscState& state, std::string& error) {
  DiscState parsed;
  bool sawHeader = false, sawMedium = false, sawAtip = false;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    ++lineNumber;
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty() || words[0].starts_with('#')) continue;
    bool good = true;
    if (!sawHeader) {
      good = line == kHeader;
      sawHeader = true;
    } else if (words[0] == "medium" && words.size() == 2 && !sawMedium) {
      // Once this is set, a second medium line misses the branch and ends in the final else as an
      // error. A second atip line fares the same.
      sawMedium = true;
      const std::optional<Medium> medium = ParseMedium(words[1]);
      good = medium.has_value();
      if (medium) parsed.medium = *medium;
    } else if (words[0] == "atip" && !sawAtip) {
      sawAtip = true;
      Fields fields;
      int64_t leadIn = 0, leadOut = 0;
      good = fields.Read(words) && fields.Get("lead-in", -45000, -4651, leadIn) &&
             fields.Get("lead-out", 4500, kLastProgramLba, leadOut) && fields.AllUsed();
      parsed.atipLeadIn = static_cast<int32_t>(leadIn);
      parsed.atipLeadOut = static_cast<int32_t>(leadOut);
    } else if (words[0] == "spoilt" && words.size() == 1) {
      parsed.spoilt = true;
    } else if (words[0] == "session") {
      DiscSession session;
      good = parsed.tracks.empty() && ParseSessionLine(words, session);
      parsed.sessions.push_back(session);
    } else if (words[0] == "track") {
      DiscTrack track;
      good = ParseTrackLine(words, track);
      parsed.tracks.push_back(track);
    } else if (words[0] == "unreadable") {
      BlockRange range;
      good = ParseUnreadableLine(words, range);
      parsed.unreadable.push_back(range);
    } else {
      good = false;
    }
    if (!good) {
      error = "line " + std::to_string(lineNumber) + " is not understood: " + std::string(line);
      return true;
    }
  }
  // The atip line may be missing, in which case the defaults of DiscState stand.
  if (!sawHeader || !sawMedium) {
    error = "the description of the disc is incomplete";
    return true;
  }
  if (!Consistent(parsed)) {
    error = "the tracks and sessions of the disc do not fit together";
    return true;
  }
  state = std::move(parsed);
  return false;
}

}  // namespace kl::vdrive
