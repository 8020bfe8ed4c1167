/*
 * Judges the drive's own report after a recording and words the complaint when it does not fit.
 * Both checks only read the structures passed in; an empty result means the report is as wanted.
 */
#include "recording/finish_check.h"

#include <string_view>

namespace kl {
namespace {

std::string_view DiscStatusName(DiscStatus status) {
  switch (status) {
    case DiscStatus::kBlank:
      return "blank";
    case DiscStatus::kIncomplete:
      return "appendable";
    case DiscStatus::kComplete:
      return "complete";
    case DiscStatus::kOther:
      break;
  }
  // Reached by kOther and by a value outside the enumeration.
  return "of another kind";
}

std::string_view SessionStateName(SessionState state) {
  switch (state) {
    case SessionState::kEmpty:
      return "empty";
    case SessionState::kIncomplete:
      return "incomplete";
    case SessionState::kDamaged:
      return "damaged";
    case SessionState::kComplete:
      break;
  }
  return "complete";
}

}  // namespace

// Disc status and last session must both fit. An incomplete disc whose last session is empty
// passes when appendable is true and gives a line when it is false; an incomplete or damaged last
// session gives a line in both cases.
std::optional<std::string> UnfinishedDiscLine(const TDiscInformation& info, bool appendable) {
  // A closed session that leaves room for another shows the next one, empty, as the last; some
  // drives show the closed one.
  const bool finished = appendable ? info.Status == DiscStatus::kIncomplete &&
                                         (info.LastSessionState == SessionState::kEmpty ||
                                          info.LastSessionState == SessionState::kComplete)
                                   : info.Status == DiscStatus::kComplete &&
                                         info.LastSessionState == SessionState::kComplete;
  if (finished) return std::nullopt;
  return "The drive reports the disc " + std::string(DiscStatusName(info.Status)) +
         ", its last session " + std::string(SessionStateName(info.LastSessionState)) +
         "; a finished recording leaves it " + (appendable ? "appendable" : "complete");
}

// The tests run in order and the first that holds names the state: a track both blank and writable
// is called blank, and one both damaged and writable is called damaged.
std::optional<std::string> UnrecordedTrackLine(const TTrackInformation& info, int32_t lba) {
  std::string_view state;
  if (info.Blank) {
    state = "blank";
  } else if (info.Damage) {
    state = "damaged";
  } else if (info.NextWritableValid) {
    state = "incomplete";
  } else {
    return std::nullopt;
  }
  return "The drive reports the track written from LBA " + std::to_string(lba) + " " +
         std::string(state) + "; a finished track is recorded";
}

}  // namespace kl
