// Which failed reads end a track: the rippers pad or stop there without a word, so anything
// taken for an end that is not one turns a damaged disc into a "successful" copy.
#include "explorer/ripper_reads.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// Track 1 at 0, 374 blocks long as READ TRACK INFORMATION gives them, with its last recorded
// address.
TTrackInformation TrackOne(bool lastRecordedValid, uint32_t lastRecorded) {
  TTrackInformation info;
  info.TrackNumber = 1;
  info.TrackStart = 0;
  info.TrackSize = 374;
  info.LastRecordedValid = lastRecordedValid;
  info.LastRecorded = lastRecorded;
  info.ReturnedLength = 36;
  return info;
}

TEST(RipperReads, RunOutBlocksAreWhereTheTrackInformationPutsThem) {
  // Track-at-once: recorded up to 371, the run-out blocks 372 and 373.
  const auto tao = RunOutBlocks(TrackOne(true, 371), 1);
  ASSERT_TRUE(tao);
  EXPECT_EQ(tao->first, 372);
  EXPECT_EQ(tao->end, 374);

  TTrackInformation cut = TrackOne(true, 371);
  cut.ReturnedLength = 28;  // the answer ends before the last recorded address
  TTrackInformation other = TrackOne(true, 371);
  other.TrackNumber = 2;
  const struct {
    const char* what;
    TTrackInformation info;
  } none[] = {
      {"recorded to its end (pressed, disc- or session-at-once)", TrackOne(true, 373)},
      {"last recorded address not valid", TrackOne(false, 371)},
      {"one block unrecorded", TrackOne(true, 372)},
      {"more than two unrecorded", TrackOne(true, 300)},
      {"answer too short", cut},
      {"another track's answer", other},
  };
  for (const auto& c : none) EXPECT_FALSE(RunOutBlocks(c.info, 1)) << c.what;
}

TEST(RipperReads, OnlyEndsOfTracksEndThem) {
  const BlockRange runOut{372, 374};
  const TSenseInfo medium = kSenseUnrecoveredRead;
  const TSenseInfo lec = kSenseLecUncorrectable;
  const struct {
    const char* what;
    TSenseInfo sense;
    int64_t address;
    bool hasRunOut;
    bool readSome;
    bool end;
  } cases[] = {
      {"damaged block mid-track", medium, 100, true, true, false},
      {"damaged block in a pressed track's last two", medium, 372, false, true, false},
      {"damaged block in the pause behind a data track", lec, 420, false, true, false},
      {"run-out block", lec, 372, true, true, true},
      {"run-out block, another sense", medium, 373, true, true, true},
      {"past the run-out: the next pregap's link blocks", lec, 374, true, true, false},
      {"end of user area", {0x5, 0x63, 0x00}, 100, false, false, true},
      {"no reference position", {0x3, 0x06, 0x00}, 100, false, false, true},
      {"end of medium", {0x6, 0x3B, 0x0F}, 100, false, false, true},
      {"another kind after the track's own", kSenseIllegalModeForTrack, 372, false, true, true},
      {"another kind at the track's first block", kSenseIllegalModeForTrack, 0, false, false,
       false},
      {"on no recorded track, after the track's own", kSenseLbaOutOfRange, 500, false, true, true},
      {"on no recorded track, at the first block", kSenseLbaOutOfRange, 0, false, false, false},
  };
  for (const auto& c : cases) {
    const std::optional<BlockRange> blocks =
        c.hasRunOut ? std::optional<BlockRange>(runOut) : std::nullopt;
    EXPECT_EQ(IsTrackEnd(c.sense, c.address, blocks, c.readSome), c.end) << c.what;
  }
}

}  // namespace
}  // namespace kl
