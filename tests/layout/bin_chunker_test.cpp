#include "layout/bin_chunker.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <algorithm>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "formats/windows_wav.h"
#include "layout/layout_texts.h"
#include "layout_test_support.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::Row;
using Bytes = std::vector<uint8_t>;

std::vector<std::string> Chunk(const std::vector<LayoutRow>& rows, const std::string& base,
                               const ChunkerOptions& options, test::StatusHarness& h,
                               bool cancelAtOnce = false) {
  ScriptedUiServices ui;
  BinChunker chunker(h.ui, h.status, ui);
  chunker.Options = options;
  chunker.SetInputs(nullptr, rows, test::DataSectors(rows));
  chunker.StartExtraction(base);
  // The first worker waits for its first line to be logged: the cancel is there before it
  // writes anything.
  if (cancelAtOnce) h.status.Cancel();
  h.RunToEnd();
  EXPECT_FALSE(chunker.Running());
  return h.view.log;
}

Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// The 44-byte header claiming `dataSize` bytes, then the audio.
Bytes WavFile(const Bytes& audio, int32_t dataSize = -1) {
  const TWavHeader h =
      BuildWavHeader(44100, 16, dataSize < 0 ? static_cast<int32_t>(audio.size()) : dataSize);
  return Concat(Bytes(h.begin(), h.end()), audio);
}

TEST(BinChunker, OutputNames) {
  EXPECT_EQ(ChunkOutputName("/out/game.bin", 1, "Mode1", 2048, ".iso"),
            "/out/game T01 Mode1 2048.iso");
  EXPECT_EQ(ChunkOutputName("/out/my.disc.v2.bin", 7, "Audio", 2352, ".wav"),
            "/out/my T07 Audio 2352.wav");
  EXPECT_EQ(ChunkOutputName("disc", 100, "Cdg", 2352, ".bin"), "disc T100 Cdg 2352.bin");
}

// One BIN with a Mode 1, a Mode 2 and an audio track, and a wide audio image: every option,
// every output compared whole with bytes computed here.
TEST(BinChunker, OptionsGiveTheExpectedFiles) {
  test::TempDir dir;
  const Bytes m1 = test::Mode1Sectors(10);
  const Bytes m2 = test::Mode2Sectors(10, false, 10);
  const Bytes audio = test::AudioSectors(10);
  test::WriteFile(dir / "game.bin", Concat(Concat(m1, m2), audio));
  const Bytes wide = test::Widen(audio, 96);
  test::WriteFile(dir / "wide.img", wide);
  const std::vector<LayoutRow> rows = {
      Row(TrackMode::kMode1, 2352, dir / "game.bin", 10),
      Row(TrackMode::kMode2, 2352, dir / "game.bin", 10, true, 23520),
      Row(TrackMode::kAudio, 2352, dir / "game.bin", 10, true, 47040),
      Row(TrackMode::kAudio, 2448, dir / "wide.img", 10)};
  struct Case {
    ChunkerOptions options;
    std::vector<std::pair<std::string, Bytes>> files;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {{true, Mode2FileForm::kRaw, true},
       {{"out T01 Mode1 2048.iso", test::Cut(m1, 2352, 16, 2048)},
        {"out T02 Mode2 2352.bin", m2},
        {"out T03 Audio 2352.wav", WavFile(audio)},
        // The data drops the sub-channel, and the header counts the bytes that follow it.
        {"out T04 Audio 2352.wav", WavFile(audio)}},
       {"Converting Mode1/2352 Track 1 --> Mode1/2048",
        "Converting Mode2/2352 Track 2 --> Mode2/2352",
        "Converting Audio/2352 Track 3 --> Audio/2352",
        "Converting Audio/2448 Track 4 --> Audio/2352", "Conversion complete"}},
      {{false, Mode2FileForm::kCooked, false},
       {{"out T01 Mode1 2352.bin", m1},
        {"out T02 Mode2 2336.bin", test::Cut(m2, 2352, 16, 2336)},
        {"out T03 Audio 2352.pcm", audio},
        {"out T04 Audio 2352.pcm", audio}},
       {"Converting Mode1/2352 Track 1 --> Mode1/2352",
        "Converting Mode2/2352 Track 2 --> Mode2/2336",
        "Converting Audio/2352 Track 3 --> Audio/2352",
        "Converting Audio/2448 Track 4 --> Audio/2352", "Conversion complete"}},
  };
  for (const Case& c : cases) {
    test::StatusHarness h;
    // A longer file of an earlier run must not leave its tail behind.
    test::WriteFile(dir / c.files[0].first, Bytes(100000, 0xEE));
    EXPECT_EQ(Chunk(rows, dir / "out.bin", c.options, h), c.log);
    for (const auto& [name, bytes] : c.files) {
      EXPECT_TRUE(test::ReadFile(dir / name) == bytes) << name;
    }
    EXPECT_EQ(h.view.title, "Chunk [100%]");
    EXPECT_EQ(h.view.operationCaption, "[Converting]");
    EXPECT_EQ(h.status.ProgressSectors, 40);
  }
}

// A track that holds fewer bytes than its sectors gives zeros for the rest, whole or cut; a file
// that shrank below the bytes its track holds fails, and leaves no file behind.
TEST(BinChunker, ShortSourceGivesZeros) {
  test::TempDir dir;
  const Bytes m1 = test::Mode1Sectors(3);
  test::WriteFile(dir / "short.bin", m1);
  test::StatusHarness h;
  std::vector<LayoutRow> rows = {Row(TrackMode::kMode1, 2352, dir / "short.bin", 5),
                                 Row(TrackMode::kAudio, 2352, dir / "short.bin", 5),
                                 Row(TrackMode::kAudio, 2352, dir / "short.bin", 5)};
  // The first two hold the file's three sectors; the third claims five, as if the file had
  // shrunk since it was imported.
  for (size_t r = 0; r < 2; ++r) {
    rows[r].track.SizeInBytes = static_cast<int32_t>(m1.size());
    rows[r].track.EndOffset = rows[r].track.SizeInBytes;
  }
  const auto log = Chunk(rows, dir / "s", {}, h);
  EXPECT_TRUE(test::ReadFile(dir / "s T01 Mode1 2048.iso") ==
              Concat(test::Cut(m1, 2352, 16, 2048), Bytes(2 * 2048, 0)));
  const Bytes padded = Concat(m1, Bytes(2 * 2352, 0));
  EXPECT_TRUE(test::ReadFile(dir / "s T02 Audio 2352.wav") == WavFile(padded));
  EXPECT_NE(std::find(log.begin(), log.end(),
                      ReadFailed(dir / "short.bin", "the file ends 7056 bytes further on")),
            log.end());
  EXPECT_FALSE(fs::exists(dir / "s T03 Audio 2352.wav"));
  EXPECT_EQ(log.back(), kConversionAborted);
}

// A track under a cue sheet's old mode names ("M1", "M2") is cut as it stands, 2352 bytes a
// sector, after the plain warning the program has always shown for those names.
TEST(BinChunker, OldModeNamesWarnBeforeTheirTrackIsCut) {
  test::TempDir dir;
  const Bytes m1 = test::Mode1Sectors(3);
  test::WriteFile(dir / "old.bin", m1);
  test::StatusHarness h;
  LayoutRow row = Row(TrackMode::kOther, 2352, dir / "old.bin", 3);
  row.track.ModeWord = "M1";
  ScriptedUiServices ui;
  BinChunker chunker(h.ui, h.status, ui);
  chunker.SetInputs(nullptr, {row}, test::DataSectors({row}));
  chunker.StartExtraction(dir / "o");
  h.RunToEnd();
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].kind, BoxKind::kPlain);
  EXPECT_EQ(ui.Boxes()[0].text, "Warning!  Legacy code detected in GetFileSectorSizefromMode");
  EXPECT_TRUE(test::ReadFile(dir / "o T01 M1 2352.bin") == m1);
}

// bchunk, an independent tool, cuts the same bytes out of a raw BIN/CUE.
TEST(BinChunker, AgreesWithBchunk) {
  if (std::system("command -v bchunk >/dev/null 2>&1") != 0) GTEST_SKIP() << "bchunk not installed";
  test::TempDir dir;
  const Bytes m1 = test::Mode1Sectors(40);
  const Bytes audio = test::AudioSectors(25);
  test::WriteFile(dir / "disc.bin", Concat(m1, audio));
  const std::string cue =
      "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    INDEX 01 00:00:40\n";
  test::WriteFile(dir / "disc.cue", Bytes(cue.begin(), cue.end()));
  const std::string command =
      "cd '" + dir.Path().string() + "' && bchunk -w disc.bin disc.cue theirs >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  ScriptedUiServices ui;
  VisualCueLayout layout(ui);
  ASSERT_FALSE(layout.ImportTrackFile(dir / "disc.cue"));
  layout.SelectAll(true);
  test::StatusHarness h;
  Chunk(layout.Rows(), dir / "ours", {}, h);
  const Bytes ours = test::ReadFile(dir / "ours T01 Mode1 2048.iso");
  EXPECT_EQ(ours.size(), 40u * 2048);
  EXPECT_TRUE(ours == test::ReadFile(dir / "theirs01.iso"));
  EXPECT_TRUE(test::ReadFile(dir / "ours T02 Audio 2352.wav") ==
              test::ReadFile(dir / "theirs02.wav"));
}

// Asked to make raw sectors from cooked ones, or to write over its own source: an error line,
// nothing touched, and the other tracks still converted.
TEST(BinChunker, RefusedTracksLeaveFilesAlone) {
  test::TempDir dir;
  const Bytes cooked(4 * 2048, 0x33);
  test::WriteFile(dir / "m1.iso", cooked);
  const Bytes earlier(1000, 0x44);
  test::WriteFile(dir / "out T01 Mode1 2352.bin", earlier);
  const Bytes own(3 * 2352, 0x55);
  test::WriteFile(dir / "out T02 Mode1 2352.bin", own);
  const Bytes audio = test::AudioSectors(2);
  test::WriteFile(dir / "a.pcm", audio);
  test::StatusHarness h;
  const auto log = Chunk({Row(TrackMode::kMode1, 2048, dir / "m1.iso", 4),
                          Row(TrackMode::kMode1, 2352, dir / "out T02 Mode1 2352.bin", 3),
                          Row(TrackMode::kAudio, 2352, dir / "gone.pcm", 2),
                          Row(TrackMode::kAudio, 2352, dir / "a.pcm", 2)},
                         dir / "out", {false, Mode2FileForm::kRaw, false}, h);
  EXPECT_EQ(log,
            (std::vector<std::string>{
                "Converting Mode1/2048 Track 1 --> Mode1/2352", std::string(kUncookError),
                "Converting Mode1/2352 Track 2 --> Mode1/2352",
                OutputIsSource(dir / "out T02 Mode1 2352.bin"),
                OpenForReadingFailed(dir / "gone.pcm", "No such file or directory"),
                "Converting Audio/2352 Track 4 --> Audio/2352", std::string(kConversionAborted)}));
  EXPECT_TRUE(test::ReadFile(dir / "out T01 Mode1 2352.bin") == earlier);
  EXPECT_TRUE(test::ReadFile(dir / "out T02 Mode1 2352.bin") == own);
  EXPECT_FALSE(fs::exists(dir / "out T03 Audio 2352.pcm"));
  EXPECT_TRUE(test::ReadFile(dir / "out T04 Audio 2352.pcm") == audio);
}

// A track of many read pieces (read ahead on another thread while the one before is written)
// comes out whole and in order, cut or not, its last piece short.
TEST(BinChunker, LongTracksComeOutWhole) {
  test::TempDir dir;
  const int sectors = 3 * kChunkBlockSectors + 7;
  const Bytes m1 = test::Mode1Sectors(sectors);
  test::WriteFile(dir / "long.bin", m1);
  test::StatusHarness h;
  Chunk({Row(TrackMode::kMode1, 2352, dir / "long.bin", sectors),
         Row(TrackMode::kAudio, 2352, dir / "long.bin", sectors)},
        dir / "l", {}, h);
  EXPECT_TRUE(test::ReadFile(dir / "l T01 Mode1 2048.iso") == test::Cut(m1, 2352, 16, 2048));
  EXPECT_TRUE(test::ReadFile(dir / "l T02 Audio 2352.wav") == WavFile(m1));
  EXPECT_EQ(h.status.ProgressSectors, 2 * sectors);
}

// A cancelled track leaves no partial file and says so; no further track starts. Cut sectors
// and whole ones alike.
TEST(BinChunker, CancelRemovesThePartialFile) {
  test::TempDir dir;
  const int sectors = 2 * kChunkBlockSectors + 5;
  test::WriteFile(dir / "big.bin", test::Mode1Sectors(sectors));
  for (const auto& [mode, name] : {std::pair{TrackMode::kMode1, "c T01 Mode1 2048.iso"},
                                   std::pair{TrackMode::kAudio, "c T01 Audio 2352.pcm"}}) {
    SCOPED_TRACE(name);
    test::StatusHarness h;
    const auto log = Chunk(
        {Row(mode, 2352, dir / "big.bin", sectors), Row(mode, 2352, dir / "big.bin", sectors)},
        dir / "c", {true, Mode2FileForm::kRaw, false}, h, true);
    EXPECT_EQ(
        log,
        (std::vector<std::string>{
            ConvertingLine(TrackModeText(mode), 2352, 1, mode == TrackMode::kMode1 ? 2048 : 2352),
            DeletedLine(dir / name), std::string(kConversionCancelled)}));
    EXPECT_FALSE(fs::exists(dir / name));
    EXPECT_EQ(h.status.ProgressSectors, 0);
  }
}

// A cancel that only lands after the track's last sector was written leaves a whole file:
// it stays, with no "deleted" line, and no further track starts.
TEST(BinChunker, CancelAfterTheLastSectorKeepsTheWholeFile) {
  test::TempDir dir;
  const Bytes m1 = test::Mode1Sectors(5);
  test::WriteFile(dir / "small.bin", m1);
  test::StatusHarness h;
  const auto log = Chunk({Row(TrackMode::kMode1, 2352, dir / "small.bin", 5),
                          Row(TrackMode::kMode1, 2352, dir / "small.bin", 5)},
                         dir / "k", {}, h, true);
  EXPECT_EQ(log, (std::vector<std::string>{ConvertingLine("Mode1", 2352, 1, 2048),
                                           std::string(kConversionCancelled)}));
  EXPECT_TRUE(test::ReadFile(dir / "k T01 Mode1 2048.iso") == test::Cut(m1, 2352, 16, 2048));
  EXPECT_FALSE(fs::exists(dir / "k T02 Mode1 2048.iso"));
}

// A read that fails (here: the "file" is a folder) after the WAV header went out removes the
// partial file; the next track is still converted.
TEST(BinChunker, FailedReadRemovesThePartialFile) {
  test::TempDir dir;
  const Bytes audio = test::AudioSectors(2);
  test::WriteFile(dir / "a.pcm", audio);
  const std::string folder = dir.Path().string();
  test::StatusHarness h;
  const auto log = Chunk(
      {Row(TrackMode::kAudio, 2352, folder, 4), Row(TrackMode::kAudio, 2352, dir / "a.pcm", 2)},
      dir / "r", {}, h);
  EXPECT_EQ(log, (std::vector<std::string>{
                     ConvertingLine("Audio", 2352, 1, 2352), ReadFailed(folder, "Is a directory"),
                     DeletedLine(dir / "r T01 Audio 2352.wav"),
                     ConvertingLine("Audio", 2352, 2, 2352), std::string(kConversionAborted)}));
  EXPECT_FALSE(fs::exists(dir / "r T01 Audio 2352.wav"));
  EXPECT_TRUE(test::ReadFile(dir / "r T02 Audio 2352.wav") == WavFile(audio));
}

// A write that fails part way (here: the file size limit) removes the partial file.
TEST(BinChunker, FailedWriteRemovesThePartialFile) {
  test::TempDir dir;
  const int sectors = kChunkBlockSectors + 5;
  test::WriteFile(dir / "big.bin", test::Mode1Sectors(sectors));
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = 1 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  for (const auto& [mode, name] : {std::pair{TrackMode::kMode1, "f T01 Mode1 2048.iso"},
                                   std::pair{TrackMode::kAudio, "f T01 Audio 2352.pcm"}}) {
    SCOPED_TRACE(name);
    test::StatusHarness h;
    const auto log = Chunk({Row(mode, 2352, dir / "big.bin", sectors)}, dir / "f",
                           {true, Mode2FileForm::kRaw, false}, h);
    EXPECT_EQ(log,
              (std::vector<std::string>{ConvertingLine(TrackModeText(mode), 2352, 1,
                                                       mode == TrackMode::kMode1 ? 2048 : 2352),
                                        WriteFailed(dir / name, "File too large"),
                                        DeletedLine(dir / name), std::string(kConversionAborted)}));
    EXPECT_FALSE(fs::exists(dir / name));
  }
  setrlimit(RLIMIT_FSIZE, &previous);
}

}  // namespace
}  // namespace kl
