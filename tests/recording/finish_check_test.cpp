// What the drive must report after a recording for it to count as good.
#include "recording/finish_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kl {
namespace {

TEST(FinishCheck, OnlyAFinishedDiscPasses) {
  struct Case {
    DiscStatus status;
    SessionState session;
    bool appendable;
    std::optional<std::string> line;
  };
  const std::string tail = "; a finished recording leaves it ";
  const Case cases[] = {
      {DiscStatus::kComplete, SessionState::kComplete, false, std::nullopt},
      // A disc the drive spoilt is closed to writing too, and says so only in its session.
      {DiscStatus::kComplete, SessionState::kDamaged, false,
       "The drive reports the disc complete, its last session damaged" + tail + "complete"},
      {DiscStatus::kIncomplete, SessionState::kIncomplete, false,
       "The drive reports the disc appendable, its last session incomplete" + tail + "complete"},
      {DiscStatus::kBlank, SessionState::kEmpty, false,
       "The drive reports the disc blank, its last session empty" + tail + "complete"},
      {DiscStatus::kIncomplete, SessionState::kEmpty, true, std::nullopt},
      {DiscStatus::kIncomplete, SessionState::kComplete, true, std::nullopt},
      // A session left open is not one another session can follow.
      {DiscStatus::kIncomplete, SessionState::kIncomplete, true,
       "The drive reports the disc appendable, its last session incomplete" + tail + "appendable"},
      {DiscStatus::kComplete, SessionState::kComplete, true,
       "The drive reports the disc complete, its last session complete" + tail + "appendable"},
  };
  for (const Case& c : cases) {
    TDiscInformation info;
    info.Status = c.status;
    info.LastSessionState = c.session;
    EXPECT_EQ(UnfinishedDiscLine(info, c.appendable), c.line)
        << static_cast<int>(c.status) << "/" << static_cast<int>(c.session);
  }
}

TEST(FinishCheck, OnlyARecordedTrackPasses) {
  struct Case {
    bool blank;
    bool writable;
    bool damaged;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {false, false, false, std::nullopt},
      // The invisible track: nothing of the track was kept.
      {true, true, false,
       "The drive reports the track written from LBA 300 blank; a finished "
       "track is recorded"},
      {false, true, false,
       "The drive reports the track written from LBA 300 incomplete; a "
       "finished track is recorded"},
      {false, false, true,
       "The drive reports the track written from LBA 300 damaged; a finished "
       "track is recorded"},
  };
  for (const Case& c : cases) {
    TTrackInformation info;
    info.Blank = c.blank;
    info.NextWritableValid = c.writable;
    info.Damage = c.damaged;
    EXPECT_EQ(UnrecordedTrackLine(info, 300), c.line);
  }
}

}  // namespace
}  // namespace kl
