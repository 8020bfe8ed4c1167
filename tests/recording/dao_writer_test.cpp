#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "recording/dao_packets.h"
#include "recording/dao_sector.h"
#include "recording/dao_write.h"
#include "recording/disc_readback.h"
#include "recording/recording_fixture.h"
#include "recording/recording_tables.h"
#include "recording/recording_thread.h"
#include "scsi/drive_pages.h"
#include "scsi/mmc_commands.h"

namespace kl::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

constexpr int32_t kLeadInStart = -11634;  // the emulated blank disc's
constexpr int64_t kLeadInAndOut = 18234;  // 11484 lead-in + 6750 lead-out sectors

uint8_t Pattern(int track, int32_t sector, size_t i) {
  return static_cast<uint8_t>(track * 31 + sector * 7 + i * 13 + (i >> 8));
}

TTrackImageData MakeTrack(TrackMode mode, int bps, const std::string& file, int32_t offset,
                          int32_t size, int32_t pregap, int32_t postgap,
                          std::vector<TTrackIndex> indexes = {{1, 0, 0}}) {
  TTrackImageData track;
  track.Mode = mode;
  track.SourceBPS = bps;
  track.FileName = file;
  track.StartOffset = offset;
  track.SizeInSectors = size;
  track.SizeInBytes = size * bps;
  track.EndOffset = offset + track.SizeInBytes;
  track.Pregap = pregap;
  track.Postgap = postgap;
  if (indexes.size() == 1) indexes[0].Length = size;
  track.IndexCount = static_cast<int32_t>(indexes.size());
  std::copy(indexes.begin(), indexes.end(), track.Indexes.begin());
  track.HasIndexZero = indexes.front().Number == 0;
  return track;
}

std::vector<uint8_t> AudioSectors(int track, int32_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * kRawSectorSize);
  for (int32_t s = 0; s < count; ++s) {
    for (size_t i = 0; i < kRawSectorSize; ++i) {
      bytes[static_cast<size_t>(s) * kRawSectorSize + i] = Pattern(track, s, i);
    }
  }
  return bytes;
}

class DaoBurn : public RecordingFixture {
 protected:
  // Mode 1 from a 2048-byte image; Mode 1 from a BIN made for other addresses, with a postgap;
  // audio holding its INDEX 00 (and an INDEX 02); audio with a generated pregap from the same
  // BIN; Mode 2 Form 1 and Form 2 from a 2336-byte image, then the same from a raw BIN.
  std::vector<TTrackImageData> MixedLayout() {
    const std::string iso = dir_ / "data.iso";
    std::vector<uint8_t> user(300 * 2048);
    for (size_t i = 0; i < user.size(); ++i) user[i] = Pattern(1, 0, i);
    WriteFile(iso, user);

    const std::string bin = dir_ / "data.bin";
    std::vector<uint8_t> raw(300 * kRawSectorSize);
    for (int32_t s = 0; s < 300; ++s) {
      uint8_t data[2048];
      for (size_t i = 0; i < sizeof data; ++i) data[i] = Pattern(2, s, i);
      EncodeMode1Sector(data, 5000 + s, raw.data() + static_cast<size_t>(s) * kRawSectorSize);
    }
    WriteFile(bin, raw);

    const std::string audio = dir_ / "audio.bin";
    std::vector<uint8_t> sound = AudioSectors(3, 375 + 300);
    WriteFile(audio, sound);

    const std::string xa = dir_ / "xa.bin";
    std::vector<uint8_t> mode2(300 * kMode2SectorSize);
    for (int32_t s = 0; s < 300; ++s) {
      uint8_t* sector = mode2.data() + static_cast<size_t>(s) * kMode2SectorSize;
      for (size_t i = 8; i < kMode2SectorSize; ++i) sector[i] = Pattern(5, s, i);
      const uint8_t submode = s % 2 ? 0x20 : 0x08;
      sector[2] = sector[6] = submode;
      sector[0] = sector[4] = 1;
    }
    WriteFile(xa, mode2);

    // Mode 2 sectors as a raw BIN holds them, headers and all.
    const std::string xaRaw = dir_ / "xa-raw.bin";
    std::vector<uint8_t> rawMode2(300 * kRawSectorSize);
    for (int32_t s = 0; s < 300; ++s) {
      EncodeMode2Sector(mode2.data() + static_cast<size_t>(s) * kMode2SectorSize, 900 + s,
                        rawMode2.data() + static_cast<size_t>(s) * kRawSectorSize);
    }
    WriteFile(xaRaw, rawMode2);

    return {
        MakeTrack(TrackMode::kMode1, 2048, iso, 0, 300, 150, 0),
        MakeTrack(TrackMode::kMode1, kRawSectorSize, bin, 0, 300, 0, 75),
        MakeTrack(TrackMode::kAudio, kRawSectorSize, audio, 0, 375, 0, 0,
                  {{0, 0, 75}, {1, 75, 200}, {2, 275, 100}}),
        MakeTrack(TrackMode::kAudio, kRawSectorSize, audio, 375 * kRawSectorSize, 300, 150, 0),
        MakeTrack(TrackMode::kMode2, kMode2SectorSize, xa, 0, 300, 150, 0),
        MakeTrack(TrackMode::kMode2, kRawSectorSize, xaRaw, 0, 300, 0, 0),
    };
  }

  void Burn(const std::vector<TTrackImageData>& tracks, bool cached, bool debug = false,
            bool test = false) {
    status_.Show();
    RecordingParams params = Params(debug, test);
    params.discType = SessionFormat::kCdRomXa;
    toc_ = BuildLeadInToc(tracks, params.discType);
    auto thread = MakeDaoRecording(Context(), params, cached, toc_, tracks);
    Run(*thread);
  }

  // The reader's lines without the prefix, and the writer's.
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : Log()) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
  }

  bool DiscBlank() {
    TDiscInformation info;
    EXPECT_TRUE(ReadDiscInformation(Scsi(), Recorder().HaId, Recorder().Target, info).ok());
    return info.Status == DiscStatus::kBlank;
  }

  std::vector<uint8_t> toc_;
};

const std::vector<std::string> kMixedLines = {
    "Executing",
    "Setting Write Parameters",
    "Reading Disc Info",
    "Start LBA is -11634",
    "Processing Lead-in",
    "Processing Track 1 Pause [150 Sectors]",
    "Processing Track 1  [Mode1]  [300 Sectors]",
    "Processing Track 2  [Mode1]  [300 Sectors]",
    "Processing Track 3  [Audio]  [375 Sectors]",
    "Processing Track 4 Pause [150 Sectors]",
    "Processing Track 4  [Audio]  [300 Sectors]",
    "Processing Track 5 Pause [150 Sectors]",
    "Processing Track 5  [Mode2]  [300 Sectors]",
    "Processing Track 6  [Mode2]  [300 Sectors]",
    "Processing Lead-out",
};

class DaoBurnMethod : public DaoBurn, public ::testing::WithParamInterface<bool> {};

TEST_P(DaoBurnMethod, MixedLayoutReadsBackAsLaidOut) {
  const bool cached = GetParam();
  // A recorder that records the Q CRC as sent: a wrong one would leave Q no reader takes.
  SetFaults("raw-pq-crc as-sent\n");
  const std::vector<TTrackImageData> tracks = MixedLayout();
  Burn(tracks, cached);

  EXPECT_FALSE(status_.ErrorOccurred());
  std::vector<std::string> reader = kMixedLines;
  if (cached) {
    reader.push_back("Thread 2 has terminated");
    EXPECT_THAT(Lines("Thread2: "), ElementsAreArray({"Executing", "Synchronizing Cache"}));
    EXPECT_EQ(Log().back(), "Thread1: Thread 2 has terminated");
  } else {
    reader.push_back("Synchronizing Cache");
    EXPECT_EQ(view_.title, "Burn [100%]");
    EXPECT_EQ(status_.ProgressSectors, DaoTrackSectors(tracks) + kLeadInAndOut);
  }
  EXPECT_THAT(Lines("Thread1: "), ElementsAreArray(reader));
  EXPECT_EQ(view_.trackCaption, cached ? "Buffering Lead-out" : "Writing Lead-out");
  EXPECT_EQ(view_.bars[static_cast<int>(StatusBar::kTotal)], 100);

  EXPECT_THAT(ReadBackProblems(Scsi(), Recorder().HaId, Recorder().Target, tracks), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(CachedAndUncached, DaoBurnMethod, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Cached" : "Uncached"; });

TEST_F(DaoBurn, TestBurnRecordsNothing) {
  Burn(MixedLayout(), true, false, true);
  EXPECT_FALSE(status_.ErrorOccurred());
  EXPECT_EQ(view_.title, "Test [100%]");
  EXPECT_TRUE(DiscBlank());
}

// Two audio tracks: a lead-in TOC of 5 items; the first track has the standard pregap.
TEST_F(DaoBurn, DebugWithTheCacheLogsEverySectorsPQBlockAndWritesNothing) {
  const std::string audio = dir_ / "audio.bin";
  WriteFile(audio, AudioSectors(1, 600));
  const std::vector<TTrackImageData> tracks = {
      MakeTrack(TrackMode::kAudio, kRawSectorSize, audio, 0, 300, 150, 0),
      MakeTrack(TrackMode::kAudio, kRawSectorSize, audio, 300 * kRawSectorSize, 300, 0, 0)};
  Burn(tracks, true, true);

  EXPECT_FALSE(status_.ErrorOccurred());
  EXPECT_TRUE(DiscBlank());
  const int64_t total = 750 + kLeadInAndOut;
  std::vector<std::string> blocks;
  std::vector<std::string> writer;
  for (const std::string& line : Lines("Thread2: ")) {
    (line[0] == '(' ? blocks : writer).push_back(line);
  }
  // How often the cache ran full or empty depends on the two threads' pace; that it is told
  // does not.
  EXPECT_THAT(
      writer,
      ElementsAre("Executing", "Total Sectors to Write: " + std::to_string(total),
                  MatchesRegex("Write cache ran full [0-9]+ times, empty [0-9]+ times"),
                  "Total Sectors Written: " + std::to_string(total), "Synchronizing Cache"));
  ASSERT_EQ(static_cast<int64_t>(blocks.size()), total);
  const auto block = [&](int32_t lba) { return blocks[static_cast<size_t>(lba - kLeadInStart)]; };
  const auto startsWith = [](const std::string& line, const std::string& head) {
    return line.rfind(head, 0) == 0;
  };
  // The lead-in: each item in three sectors, the five repeated every 15, P clear.
  EXPECT_TRUE(startsWith(block(-11634), "(-11634) 01 00 01 [00 00 00] 00 [00 02 00] "));
  EXPECT_TRUE(startsWith(block(-11631), "(-11631) 01 00 02 [00 00 03] 00 [00 06 00] "));
  EXPECT_TRUE(startsWith(block(-11629), "(-11629) 01 00 02 [00 00 05] 00 [00 06 00] "));
  EXPECT_TRUE(startsWith(block(-11628), "(-11628) 01 00 a0 [00 00 06] 00 [01 20 00] "));
  EXPECT_TRUE(startsWith(block(-11625), "(-11625) 01 00 a1 [00 00 09] 00 [02 00 00] "));
  EXPECT_TRUE(startsWith(block(-11622), "(-11622) 01 00 a2 [00 00 12] 00 [00 10 00] "));
  EXPECT_TRUE(startsWith(block(-11619), "(-11619) 01 00 01 [00 00 15] 00 [00 02 00] "));
  EXPECT_TRUE(startsWith(block(-151), "(-151) 01 00 "));
  EXPECT_EQ(block(-11634).substr(block(-11634).size() - 12), " 00 00 00 00");
  // The first pregap counts down to 00:00:00 under INDEX 00 with P set.
  EXPECT_TRUE(startsWith(block(-150), "(-150) 01 01 00 [00 01 74] 00 [00 00 00] "));
  EXPECT_TRUE(startsWith(block(-1), "(-1) 01 01 00 [00 00 00] 00 [00 01 74] "));
  EXPECT_EQ(block(-1).substr(block(-1).size() - 3), " 80");
  EXPECT_TRUE(startsWith(block(0), "(0) 01 01 01 [00 00 00] 00 [00 02 00] "));
  EXPECT_TRUE(startsWith(block(300), "(300) 01 02 01 [00 00 00] 00 [00 06 00] "));
  // The lead-out: P clear 0-149, set 150-168, clear 169-187, set from 188.
  EXPECT_TRUE(startsWith(block(600), "(600) 01 aa 01 [00 00 00] 00 [00 10 00] "));
  const auto p = [&](int32_t k) { return block(600 + k).substr(block(600 + k).size() - 2); };
  for (int32_t k : {0, 149, 169, 187}) EXPECT_EQ(p(k), "00") << k;
  for (int32_t k : {150, 168, 188, 206}) EXPECT_EQ(p(k), "80") << k;
  EXPECT_EQ(blocks.back().substr(0, 7), "(7349) ");

  const std::vector<std::string> reader = Lines("Thread1: ");
  EXPECT_EQ(std::count(reader.begin(), reader.end(), "Sectors cached: 450"), 1);
  EXPECT_EQ(std::count(reader.begin(), reader.end(), "Sectors cached: 300"), 1);
}

TEST_F(DaoBurn, DebugWithoutTheCacheWritesNothing) {
  Burn(MixedLayout(), false, true);
  EXPECT_FALSE(status_.ErrorOccurred());
  EXPECT_TRUE(DiscBlank());
  const std::vector<std::string> reader = Lines("Thread1: ");
  EXPECT_EQ(std::count(reader.begin(), reader.end(), "Sectors cached: 450"), 3);
  EXPECT_EQ(std::count(reader.begin(), reader.end(), "Sectors cached: 375"), 2);
  EXPECT_EQ(reader.back(), "Synchronizing Cache");
}

TEST_F(DaoBurn, ImageSectorsThatDoNotFitTheirModeAreRefusedBeforeAnythingIsSent) {
  std::vector<TTrackImageData> tracks = MixedLayout();
  tracks[1].SourceBPS = kMode2SectorSize;  // a Mode 1 track
  Burn(tracks, true);
  EXPECT_THAT(Lines("Thread1: "),
              ElementsAreArray(
                  {"Executing", "Track 2: 2336 bytes per sector cannot be recorded as Mode1"}));
  EXPECT_TRUE(status_.ErrorOccurred());
  EXPECT_TRUE(DiscBlank());
}

// Hands on the packets it was given, in order, as parts of their own.
class ListSource : public PacketSource {
 public:
  explicit ListSource(std::vector<std::unique_ptr<TPacket>> packets, int64_t total)
      : packets_(std::move(packets)), total_(total) {}
  ThreadPriority Priority() const override { return ThreadPriority::kNormal; }
  bool Prepare() override { return false; }
  SinkTotals Totals() const override { return {0, total_}; }
  SourceEnd Produce(PacketSink& sink) override {
    for (auto& packet : packets_) {
      if (sink.Put(std::move(packet), 1, 1) != SinkResult::kTaken) return SourceEnd::kStopped;
    }
    return SourceEnd::kComplete;
  }

 private:
  std::vector<std::unique_ptr<TPacket>> packets_;
  int64_t total_;
};

// Session-at-once hands the cache's writer packets of cooked sectors: in Debug mode one line
// each, and the cache's waits before the end.
TEST_F(DaoBurn, DebugWriterLogsAPacketOfOtherSectorsAsOneLine) {
  status_.Show();
  std::vector<std::unique_ptr<TPacket>> packets;
  for (const auto& [lba, count, size] : {std::tuple{0, 32, 2048}, std::tuple{32, 27, 2352}}) {
    auto packet = std::make_unique<TPacket>();
    packet->Lba = lba;
    packet->SectorCount = count;
    packet->ByteCount = count * size;
    packets.push_back(std::move(packet));
  }
  const RecordingParams params = Params(true);
  const RecordingContext context = Context();
  RecordingThread thread(uiThread_, status_, std::make_unique<ListSource>(std::move(packets), 59),
                         std::make_unique<DaoPacketWriter>(status_, Scsi(), boxes_, params,
                                                           RecordingMethod::kSessionAtOnce, true),
                         [&](PacketWriter& writer) {
                           return MakeSink(context, params, true, writer, ThreadPriority::kNormal);
                         });
  Run(thread);
  EXPECT_THAT(
      Log(), ElementsAreArray({"Thread2: Executing", "Thread2: Total Sectors to Write: 59",
                               "Thread2: w  LBA: 0 to 32  s:32 b:65536 qSize:2 sw:0",
                               "Thread2: w  LBA: 32 to 59  s:27 b:63504 qSize:1 sw:32",
                               "Thread2: Write cache ran full 0 times, empty 0 times",
                               "Thread2: Total Sectors Written: 59", "Thread2: Synchronizing Cache",
                               "Thread1: Thread 2 has terminated"}));
  // Debug writes nothing: its title says so.
  EXPECT_EQ(view_.title, "Debug [100%]");
}

// The failure rows: faults of the recorder, Cancel, and an image that shrinks mid-burn.
struct FailureCase {
  const char* name;
  bool cached;
  const char* faults;
  // After this many sectors: 'c' Cancel, 's' the first image shrinks to 100 sectors.
  int64_t at;
  char action;
  std::vector<std::string> readerTail;  // the reader's last lines
  std::vector<std::string> writerLines;
  bool error;
  bool writerFailed;
  // A line that must not be there (a phase that should not have begun).
  const char* absent;
  // What the disc is afterwards: 'b' blank, 's' spoilt (a raw recording cut short).
  char disc;
};

class DaoFailure : public DaoBurn, public ::testing::WithParamInterface<FailureCase> {};

const std::vector<std::string> kWriteErrorLines = {"03/0C/00 (all hex)", "WRITE ERROR"};

TEST_P(DaoFailure, EndsWithItsLinesAndFlags) {
  const FailureCase& c = GetParam();
  if (*c.faults) {
    // Through the tray, as a user would change discs: the drive scan probes the write methods
    // with MODE SELECT, and a recorder that refused them then would not be listed.
    WriteFile((DiscDir() / "faults.txt").string(),
              std::vector<uint8_t>(c.faults, c.faults + std::strlen(c.faults)));
    ASSERT_TRUE(
        StartStopUnit(Scsi(), Recorder().HaId, Recorder().Target, StartStopAction::kEject).ok());
    ASSERT_TRUE(
        StartStopUnit(Scsi(), Recorder().HaId, Recorder().Target, StartStopAction::kLoad).ok());
  }
  const std::vector<TTrackImageData> tracks = MixedLayout();
  if (c.action == 'c' || c.action == 's') {
    ActAfterWriting(c.at, [&] {
      if (c.action == 'c') status_.Cancel();
      if (c.action == 's') std::filesystem::resize_file(tracks[0].FileName, 100 * 2048);
    });
  }
  Burn(tracks, c.cached);

  std::vector<std::string> reader = Lines("Thread1: ");
  for (std::string& line : reader) {
    if (line.rfind("Unable to read ", 0) == 0)
      line = "Unable to read " + line.substr(line.find(" at "));
  }
  ASSERT_GE(reader.size(), c.readerTail.size());
  EXPECT_THAT(
      std::vector<std::string>(reader.end() - static_cast<long>(c.readerTail.size()), reader.end()),
      ElementsAreArray(c.readerTail));
  EXPECT_THAT(Lines("Thread2: "), ElementsAreArray(c.writerLines));
  EXPECT_EQ(status_.ErrorOccurred(), c.error);
  EXPECT_EQ(status_.WriterFailed(), c.writerFailed);
  EXPECT_EQ(status_.CancelRequested(), c.action == 'c');
  if (*c.absent) {
    EXPECT_EQ(std::count(reader.begin(), reader.end(), c.absent), 0);
  }
  TDiscInformation info;
  ASSERT_TRUE(ReadDiscInformation(Scsi(), Recorder().HaId, Recorder().Target, info).ok());
  EXPECT_EQ(info.Raw[2], c.disc == 'b' ? 0x00 : 0x0A) << "disc information byte 2";
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The recorder spoils a raw recording cut short when its cache is synchronised, and says so.
const std::vector<std::string> kSyncCut = {"Synchronizing Cache",
                                           "Synchronize Cache Error occurred", "05/2C/00 (all hex)",
                                           "COMMAND SEQUENCE ERROR"};
const std::vector<std::string> kSyncFailed = {
    "Synchronizing Cache", "Synchronize Cache Error occurred", "03/0C/00 (all hex)", "WRITE ERROR"};
const char* const kTrack1 = "Processing Track 1  [Mode1]  [300 Sectors]";
const char* const kShrunk = "Unable to read  at byte 165888: the file ends 38912 bytes further on";

INSTANTIATE_TEST_SUITE_P(
    Rows, DaoFailure,
    ::testing::Values(
        FailureCase{"WriteErrorUncached",
                    false,
                    "write-error 100\n",
                    0,
                    ' ',
                    Join(Join({"Write error (Cache disabled)"}, kWriteErrorLines),
                         Join({"Error processing track 1"}, kSyncCut)),
                    {},
                    true,
                    false,
                    "Processing Track 2  [Mode1]  [300 Sectors]",
                    's'},
        FailureCase{
            "WriteErrorCached",
            true,
            "write-error 100\n",
            0,
            ' ',
            {"Thread 2 has terminated"},
            Join(Join({"Executing", "Write Error @ Sector 81"}, kWriteErrorLines), kSyncCut),
            true,
            true,
            "Processing Lead-out",
            's'},
        // Without the cache the reader writes each phase's packets itself and names the phase.
        // Lead-in -11634 … -151; track 4's pause 1050 … 1199; the lead-out from 2250.
        FailureCase{"WriteErrorInLeadInUncached",
                    false,
                    "write-error -11000\n",
                    0,
                    ' ',
                    Join(Join({"Write error (Cache disabled)"}, kWriteErrorLines),
                         Join({"Error processing Lead-in"}, kSyncCut)),
                    {},
                    true,
                    false,
                    "Processing Track 1 Pause [150 Sectors]",
                    's'},
        FailureCase{"WriteErrorInPauseUncached",
                    false,
                    "write-error 1100\n",
                    0,
                    ' ',
                    Join(Join({"Write error (Cache disabled)"}, kWriteErrorLines),
                         Join({"Error processing track 4 pause"}, kSyncCut)),
                    {},
                    true,
                    false,
                    "Processing Track 4  [Audio]  [300 Sectors]",
                    's'},
        FailureCase{"WriteErrorInLeadOutUncached",
                    false,
                    "write-error 2300\n",
                    0,
                    ' ',
                    Join(Join({"Write error (Cache disabled)"}, kWriteErrorLines),
                         {"Error processing Lead-out", "Synchronizing Cache",
                          "Synchronize Cache Error occurred", "03/72/02 (all hex)",
                          "SESSION FIXATION ERROR WRITING LEAD-OUT"}),
                    {},
                    true,
                    false,
                    "",
                    's'},
        FailureCase{"ModeSelectUncached",
                    false,
                    "fail mode-select\n",
                    0,
                    ' ',
                    {"Executing", "Setting Write Parameters", "Error setting write parameters"},
                    {},
                    true,
                    false,
                    "Reading Disc Info",
                    'b'},
        FailureCase{"ModeSelectCached",
                    true,
                    "fail mode-select\n",
                    0,
                    ' ',
                    {"Executing", "Setting Write Parameters", "Error setting write parameters"},
                    {},
                    true,
                    false,
                    "Reading Disc Info",
                    'b'},
        FailureCase{"SyncCacheUncached",
                    false,
                    "fail sync-cache\n",
                    0,
                    ' ',
                    Join({"Processing Lead-out"}, kSyncFailed),
                    {},
                    true,
                    false,
                    "",
                    'b'},
        FailureCase{"SyncCacheCached",
                    true,
                    "fail sync-cache\n",
                    0,
                    ' ',
                    {"Processing Lead-out", "Thread 2 has terminated"},
                    Join({"Executing"}, kSyncFailed),
                    true,
                    false,
                    "",
                    'b'},
        FailureCase{"CancelInLeadInUncached",
                    false,
                    "",
                    270,
                    'c',
                    Join({"Processing Lead-in"}, kSyncCut),
                    {},
                    false,
                    false,
                    kTrack1,
                    's'},
        FailureCase{"CancelInLeadInCached",
                    true,
                    "",
                    270,
                    'c',
                    {"Processing Lead-in", "Thread 2 has terminated"},
                    Join({"Executing"}, kSyncCut),
                    false,
                    false,
                    kTrack1,
                    's'},
        FailureCase{"CancelInTrackUncached",
                    false,
                    "",
                    11484 + 250,
                    'c',
                    Join({kTrack1}, kSyncCut),
                    {},
                    false,
                    false,
                    "",
                    's'},
        FailureCase{"CancelInTrackCached",
                    true,
                    "",
                    11484 + 250,
                    'c',
                    {"Thread 2 has terminated"},
                    Join({"Executing"}, kSyncCut),
                    false,
                    false,
                    "Processing Lead-out",
                    's'},
        FailureCase{"ImageShrinksUncached",
                    false,
                    "",
                    270,
                    's',
                    Join({kTrack1, kShrunk, "Error processing track 1"}, kSyncCut),
                    {},
                    true,
                    false,
                    "",
                    's'},
        FailureCase{"ImageShrinksCached",
                    true,
                    "",
                    270,
                    's',
                    {kTrack1, kShrunk, "Error processing track 1", "Thread 2 has terminated"},
                    Join({"Executing"}, kSyncCut),
                    true,
                    false,
                    "Processing Lead-out",
                    's'}),
    [](const auto& info) { return std::string(info.param.name); });

// Passes every command to the recorder, but can have READ DISC INFORMATION fail or report
// another lead-in start; counts the WRITEs.
class DiscInfoTransport : public ScsiTransport {
 public:
  DiscInfoTransport(ScsiTransport& recorder, std::optional<Msf> leadIn)
      : recorder_(recorder), leadIn_(leadIn) {}
  int HostAdapterCount() override { return recorder_.HostAdapterCount(); }
  std::vector<ScsiAddress> DeviceAddresses() override { return recorder_.DeviceAddresses(); }
  uint32_t MaxTransferLength(uint8_t haId, uint8_t target) override {
    return recorder_.MaxTransferLength(haId, target);
  }
  void Execute(ScsiRequest& request) override {
    if (request.cdb[0] == 0x2A) ++writes;
    if (request.cdb[0] == 0x51 && !leadIn_) {
      // 5/24/00: refused at once, never waited for.
      request.status = kSrbStatusError;
      request.scsiStatus = 0x02;
      request.sense = {0x70, 0, 0x05, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0x24, 0x00};
      return;
    }
    recorder_.Execute(request);
    if (request.cdb[0] == 0x51 && request.transferred >= 20) {
      request.buffer[17] = leadIn_->m;
      request.buffer[18] = leadIn_->s;
      request.buffer[19] = leadIn_->f;
    }
  }
  int writes = 0;

 private:
  ScsiTransport& recorder_;
  std::optional<Msf> leadIn_;
};

// The disc information unreadable (no lead-in start), or a lead-in start at -151 or later,
// which leaves no lead-in to write the TOC into.
class DaoDiscInfo : public DaoBurn,
                    public ::testing::WithParamInterface<std::tuple<bool, std::optional<Msf>>> {};

TEST_P(DaoDiscInfo, UnusableIsRefusedBeforeAnythingIsWritten) {
  const auto [cached, leadIn] = GetParam();
  const std::vector<TTrackImageData> tracks = MixedLayout();
  DiscInfoTransport transport(Scsi().transport, leadIn);
  const ScsiContext scsi{transport, Scsi().clock};
  const RecordingContext context{uiThread_, status_, scsi, boxes_};
  status_.Show();
  toc_ = BuildLeadInToc(tracks, SessionFormat::kCdDaOrCdRom);
  auto thread = MakeDaoRecording(context, Params(), cached, toc_, tracks);
  Run(*thread);

  std::vector<std::string> lines = {"Executing", "Setting Write Parameters", "Reading Disc Info"};
  if (leadIn) {
    const std::string start = std::to_string(MsfToLba(*leadIn));
    lines.push_back("Start LBA is " + start);
    lines.push_back("The disc has no usable lead-in for disc-at-once: lead-in start " + start);
  } else {
    lines.push_back("Error reading Disc Info");
  }
  EXPECT_THAT(Lines("Thread1: "), ElementsAreArray(lines));
  EXPECT_TRUE(status_.ErrorOccurred());
  EXPECT_EQ(transport.writes, 0);
  EXPECT_TRUE(DiscBlank());
}

INSTANTIATE_TEST_SUITE_P(CachedAndUncached, DaoDiscInfo,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(std::optional<Msf>(),
                                                              std::optional<Msf>({99, 59, 74}),
                                                              std::optional<Msf>({0, 0, 0}))));

TEST(DaoSectors, LeadInLengthAndWriterTotal) {
  EXPECT_EQ(DaoLeadInSectors(-11634), 11484);
  std::vector<TTrackImageData> tracks(2);
  tracks[0].Pregap = 150;
  tracks[0].SizeInSectors = 1000;
  tracks[1].SizeInSectors = 500;
  tracks[1].Postgap = 150;
  EXPECT_EQ(DaoWriterTotal(-11634, tracks), 1800 + 18234);
}

// For a drive with raw P-W only: every 2368-byte block of a full packet becomes 2352 bytes of
// the same main data and 96 raw P-W bytes carrying its Q and P.
TEST(DaoSectors, PacketsSpreadToRawPwKeepEveryBlocksDataQAndP) {
  TDriveData drive;
  drive.RawBlockType = kRawBlockTypePw;
  ASSERT_EQ(DaoBlockSize(drive), 2448);
  const int32_t count = DaoSectorsPerPacket(2448);
  ASSERT_EQ(count, 26);
  EXPECT_EQ(DaoSectorsPerPacket(2368), 27);
  TPacket packet;
  packet.SectorCount = count;
  packet.ByteCount = count * 2368;
  const auto byteOf = [](int32_t k, int32_t i) { return static_cast<uint8_t>(k * 31 + i * 7); };
  for (int32_t k = 0; k < count; ++k) {
    for (int32_t i = 0; i < 2368; ++i)
      packet.Data[static_cast<size_t>(k) * 2368 + i] = byteOf(k, i);
  }
  SpreadPacketToRawPw(packet);
  EXPECT_EQ(packet.ByteCount, count * 2448);
  for (int32_t k = 0; k < count; ++k) {
    const uint8_t* block = packet.Data.data() + static_cast<size_t>(k) * 2448;
    std::vector<uint8_t> main(2352);
    for (int32_t i = 0; i < 2352; ++i) main[static_cast<size_t>(i)] = byteOf(k, i);
    ASSERT_EQ(std::vector<uint8_t>(block, block + 2352), main) << k;
    uint8_t q[12];
    SubQFromPw(block + 2352, q);
    for (int32_t i = 0; i < 12; ++i) ASSERT_EQ(q[i], byteOf(k, 2352 + i)) << k;
    const bool p = (byteOf(k, 2367) & 0x80) != 0;
    for (int32_t i = 0; i < 96; ++i) ASSERT_EQ((block[2352 + i] & 0x80) != 0, p) << k;
  }
}

TEST(DaoSectors, PMarksTheLastTwoSecondsOfAMarkedTrackCountedFromItsPostgapsEnd) {
  TempDir dir;
  const std::string audio = dir / "audio.bin";
  WriteFile(audio, AudioSectors(1, 1000));
  for (const int32_t postgap : {0, 75}) {
    TTrackImageData track =
        MakeTrack(TrackMode::kAudio, kRawSectorSize, audio, 0, 1000 - postgap, 0, postgap);
    DaoTrackPackets packets(track, 1, true);
    ASSERT_FALSE(packets.Open());
    std::vector<int32_t> marked;
    for (int32_t first = 0; first < 1000; first += kDaoSectorsPerPacket) {
      TPacket packet;
      packet.Lba = first;
      packet.SectorCount = std::min(kDaoSectorsPerPacket, 1000 - first);
      packet.ByteCount = packet.SectorCount * kDaoBlockSize;
      ASSERT_FALSE(packets.Fill(packet));
      for (int32_t k = 0; k < packet.SectorCount; ++k) {
        if (packet.Data[static_cast<size_t>(k) * kDaoBlockSize + 2367] == 0x80) {
          marked.push_back(first + k);
        }
      }
    }
    ASSERT_EQ(marked.size(), 150u) << postgap;
    EXPECT_EQ(marked.front(), 850);
    EXPECT_EQ(marked.back(), 999);
  }
}

}  // namespace
}  // namespace kl::test
