/*
 * Runs SAO recordings of small track layouts, with and without the cache, and judges them by the
 * log, the status flags and what the disc reads back. A test makes a layout, burns it through a
 * shared helper that derives the cue sheet and the recording from it, and then looks at what the
 * fixture has kept. Thread1 prepares the recorder and processes the tracks; with the cache,
 * Thread2 does the writing and the flush, so the expected prefixes depend on that switch. Faults
 * must be in place before the burn starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "burn_layout.h"
#include "recording/recording_tables.h"
#include "recording/recording_thread.h"
#include "recording_fixture.h"
#include "scsi/mmc_commands.h"
#include "support/scripted_ui_services.h"

namespace kl::test {
namespace {

class SaoBurnTest : public RecordingFixture {
 protected:
  // As the setup starts it: the cue sheet of the layout, the layout's total.
  void Burn(const BurnLayout& layout, const RecordingParams& params, bool cached) {
    // Several tests burn more than once in a loop, so the flags are cleared here; an error left
    // from the first pass would otherwise be taken for one of the second.
    status_.Show();
    status_.ResetFlags();
    ScriptedUiServices boxes;
    cueSheet_ = BuildCueSheet(layout.tracks, boxes);
    auto thread = MakeSaoRecording(Context(), params, cached, cueSheet_, layout.tracks,
                                   layout.TotalSectors());
    Run(*thread);
  }
  // Faults for a drive already found (MODE SELECT faults would hide it from the scan): loading
  // the tray rereads the faults file.
  void InjectFaults(const std::string& text) {
    // The order matters: the file has to be complete before the tray is loaded again, as that is
    // when it is read. A failed ASSERT leaves only this helper, and the calling test goes on.
    WriteFile(DiscDir() / "faults.txt", std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(
        StartStopUnit(Scsi(), Recorder().HaId, Recorder().Target, StartStopAction::kEject).ok());
    ASSERT_TRUE(
        StartStopUnit(Scsi(), Recorder().HaId, Recorder().Target, StartStopAction::kLoad).ok());
  }
  // Compares whole lines, thread prefix included, so the same text logged by the other thread does
  // not count.
  bool Logged(const std::string& line) const {
    return std::find(Log().begin(), Log().end(), line) != Log().end();
  }
  // For lines whose end varies or does not matter. Searching backwards from position 0 can match
  // only at the very start, which makes this a prefix test.
  bool LoggedStart(const std::string& start) const {
    return std::any_of(Log().begin(), Log().end(),
                       [&start](const std::string& line) { return line.rfind(start, 0) == 0; });
  }
  // Asks the recorder itself and not the recording's own state, so it shows whether the burn left
  // anything on the disc.
  bool DiscBlank() {
    TDiscInformation info;
    EXPECT_TRUE(ReadDiscInformation(Scsi(), Recorder().HaId, Recorder().Target, info).ok());
    return info.Status == DiscStatus::kBlank;
  }
  // Each line in this order, not necessarily adjacent.
  void ExpectLinesInOrder(const std::vector<std::string>& lines) const {
    // The search resumes behind the last line found, so a line listed twice has to be logged
    // twice. Iterators from separate Log() calls are mixed here, which needs Log() to return the
    // same container every time.
    auto from = Log().begin();
    for (const std::string& line : lines) {
      const auto found = std::find(from, Log().end(), line);
      ASSERT_NE(found, Log().end()) << line << " in " << ::testing::PrintToString(Log());
      from = found + 1;
    }
  }

  // A member, so the sheet outlives the recording object, which is local to the function that
  // makes it.
  std::vector<uint8_t> cueSheet_;
};

// The parameter says whether the cache is used.
class SaoMixedBurn : public SaoBurnTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaoMixedBurn, DiscReadsBackAsTheLayout) {
  const bool cached = GetParam();
  const BurnLayout layout(dir_.Path(), MixedLayout());
  RecordingParams params = Params();
  params.discType = SessionFormat::kCdRomXa;
  Burn(layout, params, cached);
  ASSERT_FALSE(status_.ErrorOccurred()) << ::testing::PrintToString(Log());
  EXPECT_TRUE(Logged("Thread1: Start LBA is -150"));
  EXPECT_TRUE(Logged("Thread1: Processing Track 3 Pregap [150 Sectors]"));
  EXPECT_FALSE(LoggedStart("Thread1: Processing Track 2 Pregap"));
  EXPECT_TRUE(Logged("Thread1: Processing Track 5  [Audio]  [450 Sectors]"));
  EXPECT_TRUE(Logged(std::string(cached ? "Thread2: " : "Thread1: ") + "Synchronizing Cache"));
  // There is a second thread to wait for only with the cache, so without it this line must be
  // missing.
  EXPECT_EQ(Logged("Thread1: Thread 2 has terminated"), cached);

  // Where the layout puts each track: its INDEX 01 after the pregap and an INDEX 00 in the file.
  std::vector<int32_t> expectedToc;
  // Follows the disc position from track to track: base is where a track's pregap begins. A first
  // track with a pregap of 150 and no INDEX 00 in its file has its data at -150 + 150 = 0, and so
  // its table entry there too.
  int32_t base = -150;
  for (int t = 0; t < 5; ++t) {
    const LayoutTrack& planned = layout.Planned(t);
    const int32_t first = base + planned.pregap;
    expectedToc.push_back(first + planned.indexZero);
    // The file's data begins at first, but the table entry points past any INDEX 00 part, so the
    // two positions are passed separately.
    CheckTrackReadsBack(Scsi(), Recorder(), layout, t, t + 1, 0, planned.sectors, first,
                        first + planned.indexZero);
    base = first + planned.sectors + planned.postgap;
  }
  expectedToc.push_back(base);  // the lead-out
  EXPECT_EQ(ReadTocStarts(Scsi(), Recorder()), expectedToc);

  // Track 3's postgap: empty Mode 2 sectors of the track.
  const int32_t postgapStart =
      expectedToc[3] - layout.Planned(3).pregap - layout.Planned(2).postgap;
  // The postgap's start is found by going back from track 4's table entry over that track's pregap
  // and then over the postgap itself. This works as long as track 4 has no INDEX 00 part in its
  // file, since that length is not taken off.
  std::vector<uint8_t> buffer(75 * 2352);
  ASSERT_TRUE(ReadCD(Scsi(), Recorder().HaId, Recorder().Target, SectorMode::kUnknown, true, false,
                     postgapStart, 75, buffer)
                  .ok());
  std::array<uint8_t, 2352> expected{};
  const std::array<uint8_t, 2336> zeros{};
  for (int i = 0; i < 75; ++i) {
    // Encoded afresh for every sector, because the sector header carries the address and so no two
    // sectors are alike.
    EncodeMode2Form1Sector(zeros.data(), postgapStart + i, expected.data());
    ASSERT_EQ(std::memcmp(buffer.data() + i * 2352, expected.data(), 2352), 0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(CachedAndUncached, SaoMixedBurn, ::testing::Bool());

TEST_F(SaoBurnTest, DebugSendsTheTablesButNoSectors) {
  // Packets of 32 × 2048, 28 × 2336 and 27 × 2352 bytes; the first goes to -150, holding the
  // first track's pregap; the third track has no pregap of its own.
  const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2048, 300, 150},
                                        {TrackMode::kMode2, 2336, 300, 150},
                                        {TrackMode::kAudio, 2352, 300}});
  RecordingParams params = Params(true);
  params.discType = SessionFormat::kCdRomXa;
  // Both passes use the same disc, which works because a debug run leaves it blank.
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "uncached");
    Burn(layout, params, cached);
    EXPECT_FALSE(status_.ErrorOccurred());
    // These lines come from Thread1 with and without the cache. The cached counts add up: 150
    // after the first pregap, then 150 + 300 = 450 after the first track.
    ExpectLinesInOrder(
        {cached ? "Thread1: Executing (Cache enabled)" : "Thread1: Executing (Cache disabled)",
         "Thread1: Setting Write Parameters", "Thread1: Reading Disc Info",
         "Thread1: Reading Next Track Info", "Thread1: Start LBA is -150",
         "Thread1: Sending Cue Sheet", "Thread1: Processing Track 1 Pregap [150 Sectors]",
         "Thread1: Sectors cached: 150", "Thread1: Processing Track 1  [Mode1]  [300 Sectors]",
         "Thread1: Sectors cached: 450", "Thread1: Processing Track 2 Pregap [150 Sectors]",
         "Thread1: Processing Track 3  [Audio]  [300 Sectors]"});
    EXPECT_FALSE(LoggedStart("Thread1: Processing Track 3 Pregap"));
    if (cached) {
      // Pregaps count as sectors to write: 150 + 300, 150 + 300 and 300 make 1200.
      EXPECT_TRUE(Logged("Thread2: Total Sectors to Write: 1200"));
      // Only the start is compared, as Thread2 adds more behind the byte count. The second address
      // is the one after the packet: -150 + 32 = -118.
      EXPECT_TRUE(LoggedStart("Thread2: w  LBA: -150 to -118  s:32 b:65536 "));
      EXPECT_TRUE(LoggedStart("Thread2: w  LBA: 300 to 328  s:28 b:65408 "));
      EXPECT_TRUE(LoggedStart("Thread2: w  LBA: 750 to 777  s:27 b:63504 "));
      EXPECT_TRUE(Logged("Thread2: Total Sectors Written: 1200"));
      EXPECT_TRUE(Logged("Thread2: Synchronizing Cache"));
    } else {
      // The value after sw is the number of sectors written before this packet. At address 300
      // that is 450, the 150 of the pregap and the 300 of track 1.
      EXPECT_TRUE(Logged("Thread1: w  LBA: -150--118  s:32 b:65536 sw:0"));
      EXPECT_TRUE(Logged("Thread1: w  LBA: 300-328  s:28 b:65408 sw:450"));
      EXPECT_TRUE(Logged("Thread1: w  LBA: 750-777  s:27 b:63504 sw:900"));
      // The last packet is a short one: 300 audio sectors are 11 packets of 27 and 3 left over, so
      // it starts at 750 + 297 = 1047 and holds 3 × 2352 = 7056 bytes.
      EXPECT_TRUE(Logged("Thread1: w  LBA: 1047-1050  s:3 b:7056 sw:1197"));
      EXPECT_TRUE(Logged("Thread1: Synchronizing Cache"));
    }
    EXPECT_TRUE(DiscBlank());
  }
}

TEST_F(SaoBurnTest, ShortLayoutWithTheCacheIsWritten) {
  // Ten packets: the writer starts only once the reader has queued the last one.
  const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2048, 300, 150}});
  Burn(layout, Params(), true);
  ASSERT_FALSE(status_.ErrorOccurred()) << ::testing::PrintToString(Log());
  // Two entries: track 1 at 0, behind its pregap from -150, and the lead-out at 300.
  EXPECT_EQ(ReadTocStarts(Scsi(), Recorder()), (std::vector<int32_t>{0, 300}));
  CheckTrackReadsBack(Scsi(), Recorder(), layout, 0, 1, 0, 300, 0, 0);
}

TEST_F(SaoBurnTest, TestBurnRecordsNothing) {
  const BurnLayout layout(dir_.Path(), MixedLayout());
  for (const bool cached : {false, true}) {
    Burn(layout, Params(false, true), cached);
    EXPECT_FALSE(status_.ErrorOccurred());
    // The progress has to reach the end as in a real burn, although the disc stays blank.
    EXPECT_EQ(view_.title, "Test [100%]");
    EXPECT_TRUE(DiscBlank());
  }
}

// One fault and the outcome expected of it.
struct SaoFailure {
  // Also becomes the name of the test case, so it must be unique and made of characters GoogleTest
  // accepts there.
  const char* name;
  const char* faults;
  bool cached;
  std::vector<std::string> lines;  // in this order, not necessarily adjacent
  bool error;
  // Set for a write that fails on Thread2. A failed flush there leaves it false, and so does a
  // write error on Thread1.
  bool writerFailed;
  // GoogleTest finds this by argument lookup and prints the row's name in place of the struct's
  // bytes.
  friend void PrintTo(const SaoFailure& row, std::ostream* os) { *os << row.name; }
};

class SaoFailureRows : public SaoBurnTest, public ::testing::WithParamInterface<SaoFailure> {};

TEST_P(SaoFailureRows, EndWithTheirLinesAndFlags) {
  const SaoFailure& row = GetParam();
  InjectFaults(row.faults);
  // Track 1: pregap -150 … -1 and data 0 … 299, each in packets of 32 from its start; track 2
  // audio from 300.
  const BurnLayout layout(dir_.Path(),
                          {{TrackMode::kMode1, 2048, 300, 150}, {TrackMode::kAudio, 2352, 300}});
  Burn(layout, Params(), row.cached);
  // A write error is reported at the first sector of its packet. Packets from -150 start at -150
  // and -118, so a fault at -100 is logged as -118; a fault at 20 lies in the packet 0 … 31 and is
  // logged as 0.
  ExpectLinesInOrder(row.lines);
  EXPECT_EQ(status_.ErrorOccurred(), row.error);
  EXPECT_EQ(status_.WriterFailed(), row.writerFailed);
  // Without the cache nothing runs ahead of the failed command; the flush comes after all.
  if (row.error && !row.cached && std::string(row.faults).find("sync-cache") == std::string::npos) {
    EXPECT_FALSE(LoggedStart("Thread1: Processing Track 2"));
  }
}

// Logged right after the write error by whichever thread was writing; the rows put that thread's
// prefix in front.
const std::string kWriteSense = "03/0C/00 (all hex)";

// The write rows also expect the flush after the error: a failed write does not skip it. Lines
// that are not listed are not checked, so a row does not prove that nothing else was logged.
INSTANTIATE_TEST_SUITE_P(
    Rows, SaoFailureRows,
    ::testing::Values(
        SaoFailure{"WriteInPregap",
                   "write-error -100\n",
                   false,
                   {"Thread1: Write Error @ Sector -118", "Thread1: " + kWriteSense,
                    "Thread1: Error processing track 1 pause", "Thread1: Synchronizing Cache"},
                   true,
                   false},
        SaoFailure{"WriteInTrack",
                   "write-error 20\n",
                   false,
                   {"Thread1: Write Error @ Sector 0", "Thread1: " + kWriteSense,
                    "Thread1: Error processing track 1", "Thread1: Synchronizing Cache"},
                   true,
                   false},
        SaoFailure{"WriteCached",
                   "write-error 20\n",
                   true,
                   {"Thread2: Write Error @ Sector 0", "Thread2: " + kWriteSense,
                    "Thread2: Synchronizing Cache", "Thread1: Thread 2 has terminated"},
                   true,
                   true},
        SaoFailure{"ModeSelect",
                   "fail mode-select\n",
                   false,
                   {"Thread1: Setting Write Parameters", "Thread1: Error setting write parameters"},
                   true,
                   false},
        SaoFailure{"NextTrackInfo",
                   "fail track-info\n",
                   false,
                   {"Thread1: Reading Next Track Info", "Thread1: Error reading next track info"},
                   true,
                   false},
        SaoFailure{"CueSheet",
                   "fail cue-sheet\n",
                   true,
                   {"Thread1: Sending Cue Sheet", "Thread1: Error sending cue sheet"},
                   true,
                   false},
        SaoFailure{"SyncCache",
                   "fail sync-cache\n",
                   false,
                   {"Thread1: Synchronizing Cache", "Thread1: Synchronize Cache Error occurred"},
                   true,
                   false},
        SaoFailure{"SyncCacheCached",
                   "fail sync-cache\n",
                   true,
                   {"Thread2: Synchronizing Cache", "Thread2: Synchronize Cache Error occurred",
                    "Thread1: Thread 2 has terminated"},
                   true,
                   false}),
    [](const ::testing::TestParamInfo<SaoFailure>& info) { return std::string(info.param.name); });

// Without a disc a recorder takes no write parameters; one that takes them all the same is
// stopped at the disc information.
TEST_F(SaoBurnTest, NoDiscEndsAtTheWriteParametersOrTheDiscInformation) {
  const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2048, 300}});
  for (const char* faults : {"", "mode-select-no-disc accept\n"}) {
    SetFaults(faults);
    ASSERT_TRUE(
        StartStopUnit(Scsi(), Recorder().HaId, Recorder().Target, StartStopAction::kEject).ok());
    for (const bool cached : {false, true}) {
      Burn(layout, Params(), cached);
      // Looks at the last line, not just for its presence, so that no later step, not even a
      // flush, can have been logged after the error.
      EXPECT_EQ(Log().back(), *faults == '\0' ? "Thread1: Error setting write parameters"
                                              : "Thread1: Error reading Disc Info")
          << faults;
      EXPECT_TRUE(status_.ErrorOccurred());
    }
  }
}

TEST_F(SaoBurnTest, SectorsThatFitNoDataFormAreRefusedBeforeAnythingIsSent) {
  // A Mode 2 track of 2048-byte sectors: the cue sheet gives it no data form that takes them.
  const BurnLayout layout(dir_.Path(),
                          {{TrackMode::kMode1, 2048, 300, 150}, {TrackMode::kMode2, 2048, 300}});
  for (const bool cached : {false, true}) {
    Burn(layout, Params(), cached);
    // Compares the whole log, so a single line about write parameters or the cue sheet would fail
    // the test. Track 1 is a valid one: the refusal has to come before work on it begins, too.
    EXPECT_EQ(Log(), (std::vector<std::string>{cached ? "Thread1: Executing (Cache enabled)"
                                                      : "Thread1: Executing (Cache disabled)",
                                               "Thread1: Illegal BPS detected for Mode 2 track"}));
    EXPECT_TRUE(status_.ErrorOccurred());
    EXPECT_TRUE(DiscBlank());
  }
}

class SaoCachedOrNot : public SaoBurnTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SaoCachedOrNot, AShortFileAbortsWithoutSendingUnreadBytes) {
  const bool cached = GetParam();
  {
    // The layout is made while the file is still whole, so track 2 keeps its planned 1200 sectors
    // after the file is cut.
    const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2048, 300, 150},
                                          {TrackMode::kMode1, 2048, 1200},
                                          {TrackMode::kAudio, 2352, 300}});
    // Track 2's file lost its end after the layout was made: 100 sectors after the offset.
    std::filesystem::resize_file(layout.tracks[1].FileName, 101 * 2048);
    // The data starts one sector into the file, so the packet from sector 96 begins at byte 97 ×
    // 2048. The file now ends at 101 × 2048, which leaves 4 sectors, or 8192 bytes, where 32
    // sectors are wanted.
    Burn(layout, Params(), cached);
    // Packets of 32: the fourth (from sector 96) runs past the end.
    ExpectLinesInOrder({"Thread1: Unable to read " + layout.tracks[1].FileName + " at byte " +
                            std::to_string(97 * 2048) + ": the file ends 8192 bytes further on",
                        "Thread1: Error processing track 2"});
    EXPECT_TRUE(status_.ErrorOccurred());
    // The failure is one of reading, on Thread1, so the flag stays false with the cache as well.
    EXPECT_FALSE(status_.WriterFailed());
    EXPECT_FALSE(LoggedStart("Thread1: Processing Track 3"));
  }
}

TEST_P(SaoCachedOrNot, CancelStopsWithinAPacket) {
  // Long enough that much is left when the cancel arrives: with packets of 32, the pregap takes 5
  // and the data 94.
  const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2048, 3000, 150}});
  const bool cached = GetParam();
  {
    // Repeats the steps of Burn, because the cancel has to be arranged between making the
    // recording and running it.
    status_.Show();
    status_.ResetFlags();
    ScriptedUiServices boxes;
    cueSheet_ = BuildCueSheet(layout.tracks, boxes);
    auto thread = MakeSaoRecording(Context(), Params(false, true), cached, cueSheet_, layout.tracks,
                                   layout.TotalSectors());
    // Cancel once something was written: on the user-interface thread, as the button does.
    ActAfterWriting(1, [this] { status_.Cancel(); });
    Run(*thread);
    EXPECT_TRUE(status_.CancelRequested());
    // A cancel is a request and no error, yet the flush is still expected below.
    EXPECT_FALSE(status_.ErrorOccurred());
    // A title at 100% would mean that the burn ran to its end in spite of the cancel.
    EXPECT_NE(view_.title, "Test [100%]");
    EXPECT_TRUE(Logged(std::string(cached ? "Thread2: " : "Thread1: ") + "Synchronizing Cache"));
  }
}

INSTANTIATE_TEST_SUITE_P(CachedAndUncached, SaoCachedOrNot, ::testing::Bool());

}  // namespace
}  // namespace kl::test
