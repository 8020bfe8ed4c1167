/*
 * Checks the tables a recording hands to the drive against bytes worked out by hand: the cue
 * sheet, the lead-in TOC, the data forms and the PQ sub-channel blocks. Small track layouts are
 * built in memory, passed to the table builders and compared byte by byte, while scripted UI
 * services collect the message boxes the cue sheet may raise. Sheet and TOC are made from the same
 * layout and must agree on where tracks start, though the sheet holds its times in binary and the
 * TOC in BCD. Times count from the start of the first pregap, so LBA 0 is 00:02:00.
 */
#include <gtest/gtest.h>

#include <vector>

#include "formats/edc_ecc.h"
#include "recording/pq_block.h"
#include "recording/recording_tables.h"
#include "support/scripted_ui_services.h"

namespace kl {
namespace {

// `sectors` includes the INDEX 00 part held in the file, while `pregap` comes on top of it.
// AudioTrack(1000, 150, 75) gives 75 sectors of INDEX 00 and 925 of INDEX 01, after 150 generated
// ones.
TTrackImageData AudioTrack(int32_t sectors, int32_t pregap, int32_t indexZero = 0) {
  TTrackImageData track;
  track.Mode = TrackMode::kAudio;
  track.SourceBPS = 2352;
  track.Pregap = pregap;
  track.SizeInSectors = sectors;
  track.HasIndexZero = indexZero > 0;
  if (indexZero > 0) {
    track.Indexes[0] = {0, 0, indexZero};
    track.Indexes[1] = {1, indexZero, sectors - indexZero};
    track.IndexCount = 2;
  } else {
    track.Indexes[0] = {1, 0, sectors};
    track.IndexCount = 1;
  }
  return track;
}

TEST(RecordingTablesTest, TwoAudioTracksMakeTheKnownCueSheetAndLeadInToc) {
  const std::vector<TTrackImageData> tracks = {AudioTrack(1000, 150), AudioTrack(1000, 150)};
  ScriptedUiServices ui;
  // Each row is 8 bytes: control and ADR, track, index, data form, two zeros here for the
  // sub-channel form and minutes, then seconds and frames. Track 2's pregap begins after 150 +
  // 1000 = 1150 frames, 15:25 or 0x0F, 0x19; its INDEX 01 at 1300, 17:25; the lead-out at 2300,
  // 30:50.
  EXPECT_EQ(BuildCueSheet(tracks, ui),
            (std::vector<uint8_t>{0x01, 0x00, 0x00, 0x01, 0, 0, 0x00, 0x00,  //
                                  0x01, 0x01, 0x00, 0x00, 0, 0, 0x00, 0x00,  //
                                  0x01, 0x01, 0x01, 0x00, 0, 0, 0x02, 0x00,  //
                                  0x01, 0x02, 0x00, 0x00, 0, 0, 0x0F, 0x19,  //
                                  0x01, 0x02, 0x01, 0x00, 0, 0, 0x11, 0x19,  //
                                  0x01, 0xAA, 0x01, 0x01, 0, 0, 0x1E, 0x32}));
  EXPECT_TRUE(ui.Boxes().empty());

  const std::vector<uint8_t> toc = BuildLeadInToc(tracks, SessionFormat::kCdDaOrCdRom);
  // Two tracks plus the A0, A1 and A2 items make five entries of 16 bytes.
  ASSERT_EQ(toc.size(), 80u);
  const auto entry = [&toc](int i) {
    return std::vector<uint8_t>(toc.begin() + 16 * i, toc.begin() + 16 * (i + 1));
  };
  EXPECT_EQ(entry(0),
            (std::vector<uint8_t>{1, 0, 1, 0, 0, 0, 0, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0}));
  // The same 1300 frames the cue sheet writes as 0x11, 0x19 stand here in BCD as 0x17, 0x25.
  EXPECT_EQ(entry(1),
            (std::vector<uint8_t>{1, 0, 2, 0, 0, 0, 0, 0x00, 0x17, 0x25, 0, 0, 0, 0, 0, 0}));
  // A0 and A1 carry the first and last track numbers where the other entries carry minutes.
  EXPECT_EQ(entry(2), (std::vector<uint8_t>{1, 0, 0xA0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(entry(3), (std::vector<uint8_t>{1, 0, 0xA1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(entry(4),
            (std::vector<uint8_t>{1, 0, 0xA2, 0, 0, 0, 0, 0x00, 0x30, 0x50, 0, 0, 0, 0, 0, 0}));
}

// A reader takes the kind of the disc's first track from A0 and of its last from A1 and A2.
TEST(RecordingTablesTest, LeadInItemsCarryTheFirstAndLastTracksControl) {
  struct Case {
    TrackMode first, last;
    uint8_t a0, a1;
  };
  // The high digit is the control, 4 for data and 0 for audio, and the low digit the ADR, 1. Mixed
  // discs show which track each item follows; the last case has data at both ends.
  for (const Case& c : {Case{TrackMode::kMode1, TrackMode::kAudio, 0x41, 0x01},
                        Case{TrackMode::kAudio, TrackMode::kMode2, 0x01, 0x41},
                        Case{TrackMode::kMode1, TrackMode::kMode1, 0x41, 0x41}}) {
    std::vector<TTrackImageData> tracks = {AudioTrack(1000, 150), AudioTrack(1000, 150)};
    tracks[0].Mode = c.first;
    tracks[1].Mode = c.last;
    const std::vector<uint8_t> toc = BuildLeadInToc(tracks, SessionFormat::kCdDaOrCdRom);
    ASSERT_EQ(toc.size(), 80u);
    EXPECT_EQ(toc[0], c.a0);
    EXPECT_EQ(toc[16], c.a1);
    EXPECT_EQ(toc[32], c.a0);  // A0
    EXPECT_EQ(toc[48], c.a1);  // A1
    EXPECT_EQ(toc[64], c.a1);  // A2
  }
}

TEST(RecordingTablesTest, IndexZeroInTheFileAndPostgapMoveTheTimes) {
  // Track 1: 150 generated + 75 held INDEX 00 + 925 INDEX 01, then a 150-sector postgap.
  std::vector<TTrackImageData> tracks = {AudioTrack(1000, 150, 75), AudioTrack(300, 0)};
  tracks[0].Postgap = 150;
  ScriptedUiServices ui;
  const std::vector<uint8_t> sheet = BuildCueSheet(tracks, ui);
  // Five entries: lead-in, track 1's INDEX 00 and INDEX 01, track 2's INDEX 01, and the lead-out.
  // The generated pregap and the INDEX 00 held in the file share one entry, and track 2, having
  // neither, gets no INDEX 00.
  ASSERT_EQ(sheet.size(), 5u * 8);
  // Pregap entry at -150 (00:00:00); INDEX 01 after 150 + 75 sectors: 225 - 150 + 150 = 00:03:00.
  EXPECT_EQ(sheet[8 + 2], 0x00);
  EXPECT_EQ(sheet[16 + 2], 0x01);
  EXPECT_EQ(std::vector<uint8_t>(sheet.begin() + 21, sheet.begin() + 24),
            (std::vector<uint8_t>{0, 3, 0}));
  // Track 2 has no pregap: its INDEX 01 follows track 1's 1000 sectors and postgap.
  EXPECT_EQ(sheet[24 + 1], 0x02);
  EXPECT_EQ(sheet[24 + 2], 0x01);
  EXPECT_EQ(std::vector<uint8_t>(sheet.begin() + 29, sheet.begin() + 32),
            (std::vector<uint8_t>{0, 17, 25}));  // 150 + 1000 + 150 = 1300 frames
  const std::vector<uint8_t> toc = BuildLeadInToc(tracks, SessionFormat::kCdDaOrCdRom);
  EXPECT_EQ(toc[7], 0x00);  // track 1 starts at its INDEX 01, 00:03:00
  EXPECT_EQ(toc[8], 0x03);
  EXPECT_EQ(toc[16 + 8], 0x17);  // track 2 at 1300 frames, 00:17:25
  EXPECT_EQ(toc[16 + 9], 0x25);
  // Entry 4 is A2, after two tracks, A0 and A1. Track 2's 300 sectors from frame 1300 end at 1600.
  EXPECT_EQ(toc[4 * 16 + 8], 0x21);  // lead-out at 1600 frames = 00:21:25
  EXPECT_EQ(toc[4 * 16 + 9], 0x25);
}

TEST(RecordingTablesTest, DataFormsByModeAndBytesPerSector) {
  struct Case {
    TrackMode mode;
    int32_t bps;
    uint8_t track, lead;
    bool illegal;
  };
  // An illegal size clears only the track's form; the lead form follows from the mode alone. 2336
  // bytes suit Mode 2 but not Mode 1, and 2048 the reverse. A mode of kOther is treated as audio.
  for (const Case& c : std::vector<Case>{{TrackMode::kMode1, 2352, 0x10, 0x14, false},
                                         {TrackMode::kMode1, 2448, 0x10, 0x14, false},
                                         {TrackMode::kMode1, 2048, 0x10, 0x14, false},
                                         {TrackMode::kMode1, 2336, 0x00, 0x14, true},
                                         {TrackMode::kMode2, 2352, 0x20, 0x24, false},
                                         {TrackMode::kMode2, 2368, 0x20, 0x24, false},
                                         {TrackMode::kMode2, 2336, 0x20, 0x24, false},
                                         {TrackMode::kMode2, 2048, 0x00, 0x24, true},
                                         {TrackMode::kAudio, 2352, 0x00, 0x01, false},
                                         {TrackMode::kOther, 2352, 0x00, 0x01, false}}) {
    TTrackImageData track;
    track.Mode = c.mode;
    track.SourceBPS = c.bps;
    const CueDataForms forms = TrackDataForms(track);
    EXPECT_EQ(forms.track, c.track) << c.bps;
    EXPECT_EQ(forms.lead, c.lead) << c.bps;
    EXPECT_EQ(forms.illegal, c.illegal) << c.bps;
  }
}

TEST(RecordingTablesTest, IllegalBytesPerSectorShowsOneBoxPerEntryAndXaSetsA0) {
  TTrackImageData mode2 = AudioTrack(1000, 150);
  mode2.Mode = TrackMode::kMode2;
  mode2.SourceBPS = 2048;
  ScriptedUiServices ui;
  const std::vector<uint8_t> sheet = BuildCueSheet({mode2}, ui);
  // One box comes from the INDEX 00 entry and one from INDEX 01; the lead-in and lead-out raise
  // none. The sheet is still built, with data form 0 and the data control kept.
  EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{std::string(kIllegalBpsMode2),
                                                     std::string(kIllegalBpsMode2)}));
  EXPECT_EQ(sheet[8 + 3], 0x00);
  EXPECT_EQ(sheet[8 + 0], 0x41);
  // With a single track, entry 1 is A0, and its byte 8 is the disc type: 0x20 for XA, 0x00 in the
  // CD-DA or CD-ROM test above.
  EXPECT_EQ(BuildLeadInToc({mode2}, SessionFormat::kCdRomXa)[16 + 8], 0x20);
}

TEST(RecordingTablesTest, PQBlocksCarryBcdTimesAndAValidCrc) {
  uint8_t block[kPQBlockSize];
  // Relative time is taken as it is and the address gains 150 frames, so 149 and -1 both give
  // 00:01:74.
  FillPQBlock(block, 0x41, 12, 1, 149, -1, true);
  EXPECT_EQ(block[1], 0x12);
  EXPECT_EQ(std::vector<uint8_t>(block + 3, block + 10),
            (std::vector<uint8_t>{0x00, 0x01, 0x74, 0, 0x00, 0x01, 0x74}));
  EXPECT_EQ(SubQCrc16(block), (block[10] << 8) | block[11]);
  EXPECT_EQ(block[15], 0x80);
  // The block is reused without clearing, so the zero expected in byte 15 shows that the fill
  // resets the pause flag. Track 0xAA must stay as it is, where 12 became BCD 0x12.
  FillPQBlock(block, 0x01, 0xAA, 1, 0, -11634, false);
  EXPECT_EQ(block[1], 0xAA);
  // An address this far below zero is still negative after adding 150, so it wraps by 100 minutes,
  // 450000 frames.
  EXPECT_EQ(std::vector<uint8_t>(block + 7, block + 10),
            (std::vector<uint8_t>{0x97, 0x26, 0x66}));  // 450150 - 11634 = 97:26:66
  EXPECT_EQ(block[15], 0x00);
}

}  // namespace
}  // namespace kl
