/*
 * Burns small track layouts through the track-at-once worker threads and checks what reaches the
 * fixture's recorder, its disc and the log. Uncached, the lines about writing come from Thread1;
 * cached, a second thread does the writing and logs as Thread2. A round starts with Show and
 * ResetFlags on the shared status_, then makes a thread with the sectors already done, the total
 * and a last-track flag, and runs it to its end. Only then are the log lines, the flags,
 * ProgressSectors and the disc itself compared with what the layout calls for.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "burn_layout.h"
#include "recording/recording_thread.h"
#include "recording_fixture.h"
#include "scsi/mmc_commands.h"

namespace kl::test {
namespace {

// The helpers read status_ and the log as the finished threads left them, so a test calls Run
// first and checks afterwards.
class TaoBurnTest : public RecordingFixture {
 protected:
  // Burns the tracks one after the other as the setup chains them: the next track only when no
  // flag is set, with the sectors the previous one left.
  void Burn(const BurnLayout& layout, RecordingParams params, bool cached) {
    status_.Show();
    status_.ResetFlags();
    // The first track takes its starting count from here. A test that burns twice, as the test
    // burn does, expects 600 after each burn, so the second must not start from the first one's
    // 600.
    status_.ProgressSectors = 0;
    for (size_t t = 0; t < layout.tracks.size(); ++t) {
      if (status_.ErrorOccurred() || status_.WriterFailed() || status_.CancelRequested()) break;
      // Progress is handed over as a running sum: after a track of 300 sectors the next thread
      // starts at 300, against a total for the whole layout. The comparison with size() is true
      // for the final track alone, and that track's thread closes the session.
      std::unique_ptr<WorkerThread> thread = MakeTaoRecording(
          Context(), params, cached, status_.ProgressSectors, layout.TaoTotalSectors(),
          t + 1 == layout.tracks.size(), layout.tracks[t]);
      Run(*thread);
    }
  }

  // Faults for a drive already found: MODE SELECT faults would hide it from the scan. Loading
  // the tray rereads the faults file.
  void InjectFaults(const std::string& text) {
    // The order matters: the file must be in place before the tray goes out and in again, because
    // the load is what makes the recorder take up the new text. A failed ASSERT leaves only this
    // helper, so the calling test still runs on, marked as failed.
    WriteFile(DiscDir() / "faults.txt", std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(
        StartStopUnit(Scsi(), Recorder().HaId, Recorder().Target, StartStopAction::kEject).ok());
    ASSERT_TRUE(
        StartStopUnit(Scsi(), Recorder().HaId, Recorder().Target, StartStopAction::kLoad).ok());
  }
  // Compares whole lines, so a text that is only part of a logged line does not count. The
  // iterators come from separate Log() calls and therefore need Log() to give the same container
  // each time.
  bool Logged(const std::string& line) const {
    return std::find(Log().begin(), Log().end(), line) != Log().end();
  }
  int Count(const std::string& line) const {
    return static_cast<int>(std::count(Log().begin(), Log().end(), line));
  }
  // The addresses the tracks started at, from the log.
  std::vector<int32_t> LoggedStarts() const {
    const std::string prefix = "Thread1: Start LBA is ";
    std::vector<int32_t> starts;
    for (const std::string& line : Log()) {
      // rfind with position 0 can match only at the start of the line, which makes it a prefix
      // test. What follows must begin with a number, or stoi throws.
      if (line.rfind(prefix, 0) == 0) starts.push_back(std::stoi(line.substr(prefix.size())));
    }
    return starts;
  }
  // The EXPECT records a failed read as a test failure, but the function still returns a verdict
  // from info.
  bool DiscBlank() {
    TDiscInformation info;
    EXPECT_TRUE(ReadDiscInformation(Scsi(), Recorder().HaId, Recorder().Target, info).ok());
    return info.Status == DiscStatus::kBlank;
  }
};

// The parameter is the cached flag.
class TaoMixedBurn : public TaoBurnTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TaoMixedBurn, DiscReadsBackAsTheLayoutWithTheRecordersPregaps) {
  const bool cached = GetParam();
  const BurnLayout layout(dir_.Path(), MixedLayout());
  RecordingParams params = Params();
  // The layout mixes track modes on one disc, and the session format is set here, on the
  // parameters that all its tracks share.
  params.discType = SessionFormat::kCdRomXa;
  Burn(layout, params, cached);
  ASSERT_FALSE(status_.ErrorOccurred()) << ::testing::PrintToString(Log());
  EXPECT_EQ(status_.ProgressSectors, layout.TaoTotalSectors());

  // Write parameters before every track: a reset between two would have put them back.
  EXPECT_EQ(Count("Thread1: Setting Write Parameters"), 5);
  EXPECT_EQ(Count("Thread1: Executing"), 5);
  // The session is closed once, by the last track and by whichever thread does the writing. The
  // writer thread, in contrast, starts and ends with each track, hence five terminations when
  // cached and none otherwise.
  EXPECT_EQ(Count(std::string(cached ? "Thread2: " : "Thread1: ") + "Closing Session"), 1);
  EXPECT_TRUE(Logged("Thread1: Processing Track 5  [Audio]  [300 Sectors]"));
  EXPECT_EQ(Count("Thread1: Thread 2 has terminated"), cached ? 5 : 0);

  const std::vector<int32_t> starts = LoggedStarts();
  ASSERT_EQ(starts.size(), 5u);
  EXPECT_EQ(starts[0], 0);
  // The table of contents is a second witness to the start addresses: the log says where the
  // program meant to write, the disc where the tracks are. The lead-out has no counterpart in the
  // log and is dropped before the comparison.
  std::vector<int32_t> toc = ReadTocStarts(Scsi(), Recorder());
  ASSERT_EQ(toc.size(), 6u);  // five tracks and the lead-out
  toc.pop_back();
  EXPECT_EQ(toc, starts);
  for (int t = 0; t < 5; ++t) {
    const LayoutTrack& planned = layout.Planned(t);
    // The recorder makes the pregaps itself, so INDEX 00 sectors in a file are not burned. The
    // comparison begins indexZero sectors into the source and covers the rest: 450 sectors with
    // 150 of INDEX 00 leave 300 to check.
    CheckTrackReadsBack(Scsi(), Recorder(), layout, t, t + 1, planned.indexZero,
                        planned.sectors - planned.indexZero, starts[t], starts[t]);
  }
}

INSTANTIATE_TEST_SUITE_P(CachedAndUncached, TaoMixedBurn, ::testing::Bool());

TEST_F(TaoBurnTest, DebugSendsNoDataAndLogsTheConvertedPackets) {
  // Mode 1 from a BIN, Mode 2 from 2336 bytes, audio with an INDEX 00 of 150 in its file.
  const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2352, 300},
                                        {TrackMode::kMode2, 2336, 300},
                                        {TrackMode::kAudio, 2352, 450, 0, 150}});
  // The exact counts below need a log that starts afresh with each pass but runs on through its
  // three threads.
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "uncached");
    RecordingParams params = Params(true);
    status_.Show();
    status_.ResetFlags();
    int32_t progress = 0;
    for (int t = 0; t < 3; ++t) {
      // Not the last track: a debug run has no session to close.
      auto thread = MakeTaoRecording(Context(), params, cached, progress, layout.TaoTotalSectors(),
                                     false, layout.tracks[t]);
      Run(*thread);
      progress = status_.ProgressSectors;
    }
    EXPECT_FALSE(status_.ErrorOccurred());
    // The audio track counts without its INDEX 00: 300 + 300 + (450 - 150) = 900.
    EXPECT_EQ(progress, 900);
    if (cached) {
      EXPECT_TRUE(Logged("Thread2: Total Sectors to Write: 900"));
      // Packets hold 13 sectors here. Mode 1 gives 13 * 2048 = 26624 bytes although the file has
      // 2352 a sector, and Mode 2 gives 13 * 2332 = 30316. The cached sw value is taken after the
      // packet, so the second track's first packet shows 300 + 13 = 313.
      EXPECT_TRUE(Logged("Thread2: w  LBA: 0 to 13  s:13 b:26624 sw:13"));
      EXPECT_TRUE(Logged("Thread2: w  LBA: 0 to 13  s:13 b:30316 sw:313"));
      EXPECT_TRUE(Logged("Thread2: Total Sectors Written: 900"));
      EXPECT_EQ(Count("Thread2: Synchronizing Cache"), 3);
    } else {
      // Uncached, sw is the count before the packet, and the second address is one past the last
      // sector. 300 sectors make 23 packets of 13, up to 299, and a last packet of one sector with
      // 2048 bytes.
      EXPECT_TRUE(Logged("Thread1: w  LBA: 0-13  s:13 b:26624 sw:0"));
      EXPECT_TRUE(Logged("Thread1: w  LBA: 286-299  s:13 b:26624 sw:286"));
      EXPECT_TRUE(Logged("Thread1: w  LBA: 299-300  s:1 b:2048 sw:299"));
      EXPECT_TRUE(Logged("Thread1: w  LBA: 0-13  s:13 b:30316 sw:300"));
      EXPECT_TRUE(Logged("Thread1: Sectors cached: 300"));
      EXPECT_EQ(Count("Thread1: Synchronizing Cache"), 3);
    }
    EXPECT_TRUE(Logged("Thread1: Original Size in Sectors: 450"));
    EXPECT_TRUE(Logged("Thread1: Adjusted Size in Sectors: 300"));
    EXPECT_EQ(Count("Thread1: Setting Write Parameters"), 3);
    EXPECT_TRUE(DiscBlank());
  }
}

TEST_F(TaoBurnTest, TestBurnWritesEveryTrackButRecordsNothing) {
  const BurnLayout layout(dir_.Path(),
                          {{TrackMode::kMode1, 2048, 300}, {TrackMode::kAudio, 2352, 300}});
  for (const bool cached : {false, true}) {
    Burn(layout, Params(false, true), cached);
    EXPECT_FALSE(status_.ErrorOccurred());
    EXPECT_FALSE(Logged("Thread1: Closing Session"));
    EXPECT_FALSE(Logged("Thread2: Closing Session"));
    // Progress reaches the full 300 + 300 even though the disc stays blank: a test burn goes
    // through all the sectors, and only the recording is left out.
    EXPECT_EQ(status_.ProgressSectors, 600);
    EXPECT_TRUE(DiscBlank());
  }
}

// One failure scenario: the fault to inject, how the track is burned, and the log lines and flags
// it must end with.
struct TaoFailure {
  const char* name;
  const char* faults;
  bool cached;
  // Decides whether the thread gets as far as closing the session, so the close-session rows need
  // it true.
  bool lastTrack;
  std::vector<std::string> lines;  // in this order, not necessarily adjacent
  bool error;
  // Among the rows, only the cached write and close errors expect this. A cached synchronize error
  // sets the error flag alone.
  bool writerFailed;
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in messages
  // instead of dumping the struct.
  friend void PrintTo(const TaoFailure& row, std::ostream* os) { *os << row.name; }
};

class TaoFailureRows : public TaoBurnTest, public ::testing::WithParamInterface<TaoFailure> {};

TEST_P(TaoFailureRows, EndWithTheirLinesAndFlags) {
  const TaoFailure& row = GetParam();
  InjectFaults(row.faults);
  // 2048-byte sectors: 14 a packet, so sector 20 is in the packet from 14.
  const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2048, 600}});
  status_.Show();
  status_.ResetFlags();
  auto thread =
      MakeTaoRecording(Context(), Params(), row.cached, 0, 600, row.lastTrack, layout.tracks[0]);
  Run(*thread);
  // Position after the last match. Each search starts there, so the expected lines must appear in
  // order, with others allowed between them, and one logged line cannot satisfy two entries.
  size_t at = 0;
  for (const std::string& line : row.lines) {
    const auto found =
        std::find(Log().begin() + static_cast<std::ptrdiff_t>(at), Log().end(), line);
    ASSERT_NE(found, Log().end()) << line << " in " << ::testing::PrintToString(Log());
    at = static_cast<size_t>(found - Log().begin()) + 1;
  }
  EXPECT_EQ(status_.ErrorOccurred(), row.error);
  EXPECT_EQ(status_.WriterFailed(), row.writerFailed);
  // An error before the closing step must keep the session open. The close-session rows are left
  // out, as they log that line before they fail.
  if (row.error && std::string(row.faults).find("close") == std::string::npos) {
    EXPECT_FALSE(Logged("Thread1: Closing Session"));
    EXPECT_FALSE(Logged("Thread2: Closing Session"));
  }
}

// Faults come in uncached and cached pairs. Failures while setting up are logged by Thread1 in
// both, while write, synchronize and close errors move to Thread2 when cached. A write error names
// the first sector of its packet: sector 20 lies in the packet 14 to 27, so the line says 14. Row
// names become part of the test names and must be unique, with no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rows, TaoFailureRows,
    ::testing::Values(
        TaoFailure{"WriteUncached",
                   "write-error 20\n",
                   false,
                   true,
                   {"Thread1: Write Error @ Sector 14", "Thread1: 03/0C/00 (all hex)",
                    "Thread1: Synchronizing Cache", "Thread1: Error processing track 1"},
                   true,
                   false},
        TaoFailure{"WriteCached",
                   "write-error 20\n",
                   true,
                   true,
                   {"Thread2: Write Error @ Sector 14", "Thread2: 03/0C/00 (all hex)",
                    "Thread2: Synchronizing Cache", "Thread1: Thread 2 has terminated"},
                   true,
                   true},
        TaoFailure{"ModeSelect",
                   "fail mode-select\n",
                   false,
                   true,
                   {"Thread1: Setting Write Parameters", "Thread1: Error setting write parameters"},
                   true,
                   false},
        TaoFailure{"ModeSelectCached",
                   "fail mode-select\n",
                   true,
                   true,
                   {"Thread1: Error setting write parameters"},
                   true,
                   false},
        TaoFailure{"NextTrackInfo",
                   "fail track-info\n",
                   false,
                   true,
                   {"Thread1: Reading Next Track Info", "Thread1: error reading next track info"},
                   true,
                   false},
        TaoFailure{"NextTrackInfoCached",
                   "fail track-info\n",
                   true,
                   true,
                   {"Thread1: error reading next track info"},
                   true,
                   false},
        TaoFailure{"SyncCache",
                   "fail sync-cache\n",
                   false,
                   false,
                   {"Thread1: Synchronizing Cache", "Thread1: Synchronize Cache Error occurred"},
                   true,
                   false},
        TaoFailure{"SyncCacheCached",
                   "fail sync-cache\n",
                   true,
                   false,
                   {"Thread2: Synchronizing Cache", "Thread2: Synchronize Cache Error occurred"},
                   true,
                   false},
        TaoFailure{"CloseSession",
                   "fail close-session\n",
                   false,
                   true,
                   {"Thread1: Closing Session", "Thread1: Close Session Error occurred"},
                   true,
                   false},
        TaoFailure{"CloseSessionCached",
                   "fail close-session\n",
                   true,
                   true,
                   {"Thread2: Closing Session", "Thread2: Close Session Error occurred"},
                   true,
                   true}),
    [](const ::testing::TestParamInfo<TaoFailure>& info) { return std::string(info.param.name); });

TEST_F(TaoBurnTest, NoDiscEndsAtTheDiscInformation) {
  ASSERT_TRUE(
      StartStopUnit(Scsi(), Recorder().HaId, Recorder().Target, StartStopAction::kEject).ok());
  const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2048, 300}});
  for (const bool cached : {false, true}) {
    status_.Show();
    status_.ResetFlags();
    auto thread = MakeTaoRecording(Context(), Params(), cached, 0, 300, true, layout.tracks[0]);
    Run(*thread);
    // The whole log is compared, so any step tried after the failed disc information would break
    // this. The cached thread gives up at the same point, before a line from Thread2.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Thread1: Executing", "Thread1: Reading Disc Info",
                                               "Thread1: Error reading Disc Info"}));
    EXPECT_TRUE(status_.ErrorOccurred());
  }
}

// Passes every command to the recorder, with `mask` cleared in byte `at` of every READ TRACK
// INFORMATION answer; counts the WRITEs.
class TrackInfoTransport : public ScsiTransport {
 public:
  // Keeps a reference to the wrapped transport, which has to outlive this object.
  TrackInfoTransport(ScsiTransport& recorder, size_t at, uint8_t mask)
      : recorder_(recorder), at_(at), mask_(mask) {}
  int HostAdapterCount() override { return recorder_.HostAdapterCount(); }
  std::vector<ScsiAddress> DeviceAddresses() override { return recorder_.DeviceAddresses(); }
  void Execute(ScsiRequest& request) override {
    // Counted before the command is passed on, so a WRITE that the recorder refuses is counted
    // too.
    if (request.cdb[0] == 0x2A || request.cdb[0] == 0xAA) ++writes;
    recorder_.Execute(request);
    // The answer exists only after Execute, so the bit is cleared here. The length check leaves a
    // short answer alone: changing byte 7 needs at least 8 bytes transferred.
    if (request.cdb[0] == 0x52 && request.transferred > at_) {
      request.buffer[at_] = static_cast<uint8_t>(request.buffer[at_] & ~mask_);
    }
  }
  int writes = 0;

 private:
  ScsiTransport& recorder_;
  size_t at_;
  uint8_t mask_;
};

// A track goes only where the recorder vouches for the next writable address (NWA_V) of a blank
// invisible track; otherwise nothing is written and the line says why.
TEST_F(TaoBurnTest, ATrackIsWrittenOnlyToABlankTrackWithAValidNextWritableAddress) {
  const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2048, 300}});
  struct Case {
    const char* what;
    size_t at;
    uint8_t mask;
  };
  // Each case takes away one of the two conditions and leaves the other as the recorder reports
  // it, so each is shown to be enough to refuse the track.
  for (const Case& c : {Case{"NWA_V", 7, 0x01}, Case{"Blank", 6, 0x40}}) {
    SCOPED_TRACE(c.what);
    TrackInfoTransport transport(Scsi().transport, c.at, c.mask);
    // Same threads, status and clock as the fixture's, with only the transport replaced. The
    // transport is declared before the thread and so is destroyed after it.
    const RecordingContext context{uiThread_, status_, {transport, Scsi().clock}, boxes_};
    status_.Show();
    status_.ResetFlags();
    auto thread = MakeTaoRecording(context, Params(), false, 0, 300, true, layout.tracks[0]);
    Run(*thread);
    EXPECT_TRUE(
        Logged("Thread1: The disc has no blank track to write: the recorder gives no next "
               "writable address"))
        << ::testing::PrintToString(Log());
    EXPECT_TRUE(status_.ErrorOccurred());
    EXPECT_EQ(transport.writes, 0);
    // DiscBlank asks through the fixture's own transport, so the altered answers do not colour
    // this check.
    EXPECT_TRUE(DiscBlank());
  }
}

TEST_F(TaoBurnTest, AShortFileAbortsWithoutSendingUnreadBytes) {
  // A recorder that closes a track of any length: the uncached track ends with what it sent.
  InjectFaults("min-track-blocks 0\n");
  int trackNumber = 1;
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "uncached");
    // Made anew for each pass, because the pass cuts the track's file short.
    const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2048, 600}});
    status_.ProgressSectors = 0;
    // The file loses its end after the layout was made: 100 sectors after the offset remain.
    std::filesystem::resize_file(layout.tracks[0].FileName, 101 * 2048);
    status_.Show();
    status_.ResetFlags();
    auto thread = MakeTaoRecording(Context(), Params(), cached, 0, 600, true, layout.tracks[0]);
    Run(*thread);
    // Packets of 14: the eighth (from sector 98) runs past the end.
    const std::string failure = "Thread1: Unable to read " + layout.tracks[0].FileName +
                                " at byte " + std::to_string(99 * 2048) +
                                ": the file ends 4096 bytes further on";
    // The track begins one sector into its file. Seven packets of 14 cover 98 sectors, so the
    // eighth starts at byte (1 + 98) * 2048, and of the 101 sectors in the file 2 are left, which
    // is 4096 bytes.
    EXPECT_TRUE(Logged(failure)) << ::testing::PrintToString(Log());
    EXPECT_TRUE(Logged("Thread1: Error processing track " + std::to_string(trackNumber)));
    EXPECT_TRUE(status_.ErrorOccurred());
    EXPECT_FALSE(Logged("Thread1: Closing Session"));
    EXPECT_FALSE(Logged("Thread2: Closing Session"));
    // Cached, the reader gave up before its writer was due: nothing went to the recorder.
    EXPECT_EQ(status_.ProgressSectors, cached ? 0 : 98);
    // The uncached track ended with what it had sent: the next one is track 2.
    ++trackNumber;
  }
}

TEST_F(TaoBurnTest, SectorsSmallerThanTheBlockAreRefused) {
  // A Mode 2 block is 2332 bytes: a 2048-byte source sector cannot give it.
  const BurnLayout layout(dir_.Path(), {{TrackMode::kMode2, 2048, 300}});
  for (const bool cached : {false, true}) {
    status_.Show();
    status_.ResetFlags();
    auto thread = MakeTaoRecording(Context(), Params(), cached, 0, 300, true, layout.tracks[0]);
    Run(*thread);
    EXPECT_TRUE(Logged("Thread1: Illegal BPS detected for Mode 2 track"));
    // The number stays 1 in both passes: the refusal comes before anything is written, so the
    // first pass uses up no track.
    EXPECT_TRUE(Logged("Thread1: Error processing track 1"));
    EXPECT_TRUE(status_.ErrorOccurred());
    EXPECT_TRUE(DiscBlank());
  }
}

TEST_F(TaoBurnTest, CancelStopsTheTrackAndSynchronises) {
  // The track is long enough that sectors remain to be written when the cancel arrives; otherwise
  // the final check on ProgressSectors could not hold.
  const BurnLayout layout(dir_.Path(), {{TrackMode::kMode1, 2048, 1200}});
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "uncached");
    status_.Show();
    status_.ResetFlags();
    auto thread = MakeTaoRecording(Context(), Params(), cached, 0, 1200, true, layout.tracks[0]);
    // Cancel once something was written: on the user-interface thread, as the button does.
    ActAfterWriting(1, [this] { status_.Cancel(); });
    Run(*thread);
    EXPECT_TRUE(status_.CancelRequested());
    // A cancel is kept apart from an error: it has its own flag, and the error flag must stay
    // clear.
    EXPECT_FALSE(status_.ErrorOccurred());
    // What was already sent is still flushed, by the thread that was writing. The session stays
    // open although this was the last track.
    EXPECT_TRUE(Logged(std::string(cached ? "Thread2: " : "Thread1: ") + "Synchronizing Cache"));
    EXPECT_FALSE(Logged("Thread1: Closing Session"));
    EXPECT_FALSE(Logged("Thread2: Closing Session"));
    EXPECT_LT(status_.ProgressSectors, 1200);
  }
}

}  // namespace
}  // namespace kl::test
