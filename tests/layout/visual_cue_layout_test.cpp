/*
 * Checks the layout model behind the cue window without any window: files or hand-made tracks go
 * in, and the rows, column texts, totals and menu states that come out are compared. The import
 * tests write real images to a temporary folder and answer the model's questions through a
 * scripted UI, so the answers must be queued before the import that asks. The later tests skip the
 * disk and build tracks with `Track`, which lets them choose pregaps, index parts and lengths
 * freely. After an add, move or delete the model works out pregaps, mode changes and totals again,
 * and many expected numbers here depend on that refresh.
 */
#include "layout/visual_cue_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "formats/cue.h"
#include "formats/windows_wav.h"
#include "layout/layout_texts.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

// A zeroed image whose only content is the ISO 9660 identifier at `offset`. The copy is unchecked,
// so `size` must be at least `offset` + 5. The offsets used are sector 16 plus the bytes ahead of
// the identifier: 16 * 2048 + 1 = 32769 for cooked sectors, 16 * 2352 + 16 + 1 = 37649 for raw
// Mode 1, where 16 bytes of sync and header come first.
std::vector<uint8_t> WithIsoId(size_t size, size_t offset) {
  std::vector<uint8_t> bytes(size, 0);
  std::memcpy(bytes.data() + offset, "CD001", 5);
  return bytes;
}

// Builds a WAV file from chunks in the order given, so a test can put another chunk ahead of the
// audio. The RIFF size field stays zero, so a reader that relied on it would fail these tests.
std::vector<uint8_t> Wav(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const auto& [id, body] : chunks) {
    out.insert(out.end(), id.begin(), id.end());
    const uint32_t n = static_cast<uint32_t>(body.size());
    // Chunk sizes are little-endian. No pad byte follows a body, though RIFF wants one after an
    // odd length, so keep the bodies even as the ones here are (16, 26, 23520 and 2 bytes).
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

// Cuts the 16-byte format body out of a header the program builds itself, bytes 20 to 35, and
// changes just the channel count. Only its low byte is written, so `channels` must stay below 256.
std::vector<uint8_t> FormatChunk(uint16_t channels) {
  const TWavHeader h = BuildWavHeader(44100, 16, 0);
  std::vector<uint8_t> fmt(h.begin() + 20, h.begin() + 36);
  fmt[2] = static_cast<uint8_t>(channels);
  return fmt;
}

// One file to import and the track it must become. `sizeInBytes` counts what belongs to the track,
// which can be less than the file holds, and `sectors` is that size in units of `bps`, rounded up.
struct ImportCase {
  std::string name;
  std::vector<uint8_t> bytes;
  TrackMode mode;
  int bps;
  int startOffset;
  int sizeInBytes;
  int sectors;
};

// The format comes from "CD001" at the four offsets, in order; no hit is audio, and a WAV file's
// audio lies where its data chunk says. Raw audio in part sectors is asked about (Yes here).
TEST(VisualCueLayout, ImportDetectsFormat) {
  // Carries the identifier at both the cooked and the raw Mode 1 offset, so the result shows which
  // is tried first. Cooked wins: 94080 bytes in 2048-byte sectors make 45 full ones and a part,
  // hence 46. No question is expected, although 94080 is a multiple of 2352 and not of 2048.
  std::vector<uint8_t> both = WithIsoId(40 * 2352, 32769);
  std::memcpy(both.data() + 37649, "CD001", 5);
  const std::vector<uint8_t> pcm(23520, 0x11);
  // The WAV offsets add up from the chunks: 12 bytes of RIFF header, 8 + 16 for the format chunk
  // and 8 for the data chunk's own header give 44. The LIST chunk pushes the audio back by another
  // 8 + 26 = 34.
  const std::vector<ImportCase> cases = {
      {"cooked.iso", WithIsoId(20 * 2048, 32769), TrackMode::kMode1, 2048, 0, 20 * 2048, 20},
      {"m2.iso", WithIsoId(20 * 2336, 37377), TrackMode::kMode2, 2336, 0, 20 * 2336, 20},
      {"raw1.img", WithIsoId(20 * 2352, 37649), TrackMode::kMode1, 2352, 0, 20 * 2352, 20},
      {"raw2.img", WithIsoId(20 * 2352, 37657), TrackMode::kMode2, 2352, 0, 20 * 2352, 20},
      {"both.img", both, TrackMode::kMode1, 2048, 0, 40 * 2352, 40 * 2352 / 2048 + 1},
      {"short.img", std::vector<uint8_t>(100, 0), TrackMode::kAudio, 2352, 0, 100, 1},
      // A stray byte after the last whole sample is no audio.
      {"song.raw", std::vector<uint8_t>(1000001, 0), TrackMode::kAudio, 2352, 0, 1000000, 426},
      {"TRACK.WAV", Wav({{"fmt ", FormatChunk(2)}, {"data", pcm}}), TrackMode::kAudio, 2352, 44,
       23520, 10},
      {"listed.wav",
       Wav({{"fmt ", FormatChunk(2)}, {"LIST", std::vector<uint8_t>(26, 'x')}, {"data", pcm}}),
       TrackMode::kAudio, 2352, 44 + 34, 23520, 10},
  };
  test::TempDir dir;
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    test::WriteFile(path, c.bytes);
    ScriptedUiServices ui;
    ui.QueueAnswer(BoxAnswer::kYes);
    VisualCueLayout layout(ui);
    // The import returns true when it added nothing, so false is success here and in the tests
    // below.
    EXPECT_FALSE(layout.ImportTrackFile(path));
    // Only raw audio is expected to raise the question. A start offset of zero tells it from WAV
    // audio, and the size tested is that of the whole file: 100 and 1000001 bytes both leave a
    // remainder over 2352.
    const bool partSectors =
        c.mode == TrackMode::kAudio && c.startOffset == 0 && c.bytes.size() % 2352 != 0;
    EXPECT_EQ(ui.BoxTexts(), partSectors ? std::vector<std::string>{AudioSectorSizeQuestion(path)}
                                         : std::vector<std::string>{});
    ASSERT_EQ(layout.Rows().size(), 1u);
    const TTrackImageData& t = layout.Rows()[0].track;
    EXPECT_EQ(t.Mode, c.mode);
    EXPECT_EQ(t.SourceBPS, c.bps);
    EXPECT_EQ(t.StartOffset, c.startOffset);
    EXPECT_EQ(t.SizeInBytes, c.sizeInBytes);
    EXPECT_EQ(t.EndOffset, c.startOffset + c.sizeInBytes);
    EXPECT_EQ(t.SizeInSectors, c.sectors);
    EXPECT_EQ(t.IndexCount, 1);
    // A file imported without a sheet gets a single INDEX 01 that spans the whole track, so no
    // part of it counts as pregap.
    EXPECT_EQ(t.Indexes[0], (TTrackIndex{1, 0, c.sectors}));
    EXPECT_EQ(t.FileName, path);
    EXPECT_EQ(t.FilePath, dir.Path().string() + "/");
    EXPECT_EQ(t.FileExt, fs::path(c.name).extension().string());
  }
}

// The questions and boxes of a single-file import, and what each answer leaves in the layout.
TEST(VisualCueLayout, ImportQuestionsAndRefusals) {
  test::TempDir dir;
  test::WriteFile(dir / "odd.iso", WithIsoId(1000001, 32769));
  // One whole audio sector, so the size raises no second question and the box about the extension
  // stands alone. The upper-case extension must be recognised too.
  test::WriteFile(dir / "game.BIN", std::vector<uint8_t>(2352, 0));
  test::WriteFile(dir / "mono.wav", Wav({{"fmt ", FormatChunk(1)}, {"data", {0, 0}}}));
  fs::create_directory(dir.Path() / "folder");
  // The file has to exist before it can be resized. 2147483648 is one more than a signed 32-bit
  // integer holds, the smallest size that no longer fits.
  test::WriteFile(dir / "huge.img", {});
  fs::resize_file(dir.Path() / "huge.img", uintmax_t{2147483648});
  struct Case {
    std::string name;
    std::vector<BoxAnswer> answers;
    std::string box;
    size_t rows;
  };
  const std::vector<Case> cases = {
      {"odd.iso", {BoxAnswer::kNo}, SectorSizeQuestion(dir / "odd.iso"), 0},
      {"odd.iso", {BoxAnswer::kYes}, SectorSizeQuestion(dir / "odd.iso"), 1},
      {"game.BIN", {BoxAnswer::kNo}, BinFileQuestion(dir / "game.BIN"), 0},
      {"game.BIN", {BoxAnswer::kYes}, BinFileQuestion(dir / "game.BIN"), 1},
      {"mono.wav", {}, ReadWavAudio(dir / "mono.wav").error, 0},
      {"folder", {}, std::string(kImportDirectory), 0},
      {"gone.img", {}, TrackFileNotFound(dir / "gone.img"), 0},
      {"huge.img", {}, ImageTooLargeText(dir / "huge.img"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUiServices ui;
    for (BoxAnswer a : c.answers) ui.QueueAnswer(a);
    VisualCueLayout layout(ui);
    // Each case shows exactly one box, and the return value must agree with the row count: true
    // goes with an empty layout.
    EXPECT_EQ(layout.ImportTrackFile(dir / c.name), c.rows == 0);
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_EQ(layout.Rows().size(), c.rows);
  }
  // The odd-sized image, kept: its size rounds up.
  ScriptedUiServices ui;
  ui.QueueAnswer(BoxAnswer::kYes);
  VisualCueLayout layout(ui);
  // A file that fails must not stop the ones after it: the missing file and the folder each show a
  // box, and the image between them still joins. Its 1000001 bytes are 488 sectors of 2048 and a
  // part, hence 489.
  layout.ImportTrackFiles({dir / "gone.img", dir / "odd.iso", dir / "folder"});
  ASSERT_EQ(layout.Rows().size(), 1u);
  EXPECT_EQ(layout.Rows()[0].track.SizeInSectors, 489);
  EXPECT_EQ(ui.Boxes().size(), 3u);
}

TEST(VisualCueLayout, CueFileAddsAllTracksOrNone) {
  test::TempDir dir;
  test::WriteFile(dir / "a.bin", std::vector<uint8_t>(10 * 2352, 0));
  const std::string good =
      "FILE a.bin BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n"
      "TRACK 02 AUDIO\nINDEX 01 00:00:04\n";
  test::WriteFile(dir / "good.cue", std::vector<uint8_t>(good.begin(), good.end()));
  // The two good tracks come before the FILE line that spoils the sheet, and b.bin is never
  // written. They must not stay behind as half an import.
  const std::string bad = good + "FILE b.bin BINARY\n";
  test::WriteFile(dir / "bad.CUE", std::vector<uint8_t>(bad.begin(), bad.end()));
  ScriptedUiServices ui;
  VisualCueLayout layout(ui);
  EXPECT_TRUE(layout.ImportTrackFile(dir / "bad.CUE"));
  EXPECT_TRUE(layout.Rows().empty());
  EXPECT_FALSE(layout.ImportTrackFile(dir / "good.cue"));
  // The same layout took the bad sheet first, so two rows also show that it left nothing. Track 2
  // starts at frame 4 of a 10-sector file and runs to its end, which leaves 6 sectors.
  ASSERT_EQ(layout.Rows().size(), 2u);
  EXPECT_EQ(layout.Rows()[1].track.SizeInSectors, 6);
  EXPECT_EQ(layout.DiscType(), SessionFormat::kCdRomXa);
}

// A track as an import would describe it, with no file behind it. `inFile` sectors at the front
// become INDEX 00 and are part of `sectors`, not added to it: 400 sectors with 150 in the file
// leave 250 from INDEX 01 on. Tracks of one mode share a file name.
TTrackImageData Track(TrackMode mode, int sectors, int pregap = 0, int inFile = 0,
                      int postgap = 0) {
  TTrackImageData t;
  t.Mode = mode;
  t.SizeInSectors = sectors;
  t.Pregap = pregap;
  t.Postgap = postgap;
  t.FileName = "/images/" + std::string(TrackModeText(mode)) + ".bin";
  if (inFile > 0) {
    t.HasIndexZero = true;
    t.IndexCount = 2;
    t.Indexes[0] = {0, 0, inFile};
    t.Indexes[1] = {1, inFile, sectors - inFile};
  } else {
    t.IndexCount = 1;
    t.Indexes[0] = {1, 0, sectors};
  }
  return t;
}

// Every mode run starts with at least 150 sectors of pregap, counting an INDEX 00 part held in
// the file; rows that continue a run keep theirs.
TEST(VisualCueLayout, PregapRuleAndTotals) {
  ScriptedUiServices ui;
  VisualCueLayout layout(ui);
  EXPECT_EQ(layout.DiscTypeLabel(), "DiscType: Unknown");
  // `pregap` is what the row must hold after the refresh, and `column` is that plus the INDEX 00
  // part in the file, which is what the user sees.
  struct Row {
    TTrackImageData track;
    int pregap;
    std::string column;
    bool modeChange;
  };
  // The fourth row has 150 sectors in the file already, so nothing is added. The fifth has 100 and
  // gets the missing 50. The last has 20 + 200 = 220, which is enough, so its 20 stays.
  const std::vector<Row> rows = {
      {Track(TrackMode::kAudio, 1000), 150, "150", true},
      {Track(TrackMode::kAudio, 1000), 0, "0", false},
      {Track(TrackMode::kMode1, 500, 0, 0, 150), 150, "150", true},
      {Track(TrackMode::kAudio, 400, 0, 150), 0, "150", true},
      {Track(TrackMode::kMode1, 300, 0, 100), 50, "150", true},
      {Track(TrackMode::kMode1, 200, 300), 300, "300", false},
      {Track(TrackMode::kAudio, 426, 20, 200), 20, "220", true},
  };
  for (const Row& r : rows) layout.AddTrack(r.track);
  int64_t total = 0;
  int64_t data = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const TTrackImageData& t = layout.Rows()[i].track;
    EXPECT_EQ(t.Pregap, rows[i].pregap);
    EXPECT_EQ(t.ModeChange, rows[i].modeChange);
    EXPECT_EQ(layout.ColumnTexts(i)[2], rows[i].column);
    // `SizeInSectors` already includes the INDEX 00 part, so the total must not add it again,
    // while the data count has to take it off.
    total += t.Pregap + t.SizeInSectors + t.Postgap;
    data += t.SizeInSectors - (t.HasIndexZero ? t.Indexes[0].Length : 0);
  }
  // Four tracks are shorter than four seconds from INDEX 01 on, none continued by the next in
  // its file: what is burned counts them completed (50 + 100 + 100 + 74 sectors).
  total += 324;
  EXPECT_EQ(layout.TotalSectors(), total);
  EXPECT_EQ(layout.DataSectors(), data);
  EXPECT_EQ(layout.TotalSectorsText(), "Total Sectors: " + std::to_string(total));
  // The rows alone come to 4646, and the completed tracks add 324. The size in the next check
  // takes 2352 bytes for each of the 4970 sectors, gaps and cooked tracks included.
  EXPECT_EQ(total, 4970);
  EXPECT_EQ(layout.TotalSizeText(), "Total Size: 12 MB");  // 11,689,440 bytes
  EXPECT_EQ(layout.DiscTypeLabel(), "DiscType: CD-DA or CD-ROM");
  EXPECT_EQ(layout.SelectedDataSectors(), 0);
  layout.SelectRow(3, true);
  layout.SelectRow(6, true);
  // Selected rows count from INDEX 01 on: 400 - 150 and 426 - 200, without gaps or completion to
  // four seconds.
  EXPECT_EQ(layout.SelectedDataSectors(), 250 + 226);
}

// The first row's pregap is the disc's own 150 sectors of silence, then whatever its sheet puts
// before INDEX 01: a PREGAP, an INDEX 00 held in the file (a hidden track). The column and the
// totals count all of it, and the row keeps it however often the layout is refreshed.
TEST(VisualCueLayout, FirstRowPregapFollowsTheDiscsOwnPause) {
  struct Case {
    const char* what;
    TTrackImageData track;
    int pregap;
    std::string column;
  };
  // The pregap is 150 plus the sheet's own PREGAP, and the column adds the INDEX 00 part: for the
  // last case 150 + 75 = 225, then 225 + 300 = 525. Every track keeps at least 300 sectors from
  // INDEX 01 on, so the completion of short tracks stays out of the total.
  const Case cases[] = {
      {"nothing before INDEX 01", Track(TrackMode::kAudio, 1000), 150, "150"},
      {"hidden track", Track(TrackMode::kAudio, 7650, 0, 2400), 150, "2550"},
      {"short INDEX 00 in the file", Track(TrackMode::kAudio, 1000, 0, 100), 150, "250"},
      {"PREGAP 00:00:32", Track(TrackMode::kAudio, 7650, 32), 182, "182"},
      {"both, on a data track", Track(TrackMode::kMode1, 1000, 75, 300), 225, "525"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedUiServices ui;
    VisualCueLayout layout(ui);
    layout.AddTrack(c.track);
    EXPECT_EQ(layout.Rows()[0].track.Pregap, c.pregap);
    EXPECT_EQ(layout.ColumnTexts(0)[2], c.column);
    EXPECT_EQ(layout.TotalSectors(), c.pregap + c.track.SizeInSectors);
    // Down and back up again: the same pregap, not the pause twice.
    layout.AddTrack(Track(TrackMode::kMode2, 500));
    layout.SelectRow(0, true);
    layout.MoveTrackDown();
    // The selection travels with the moved row, so this brings back the same track without
    // selecting it again.
    layout.MoveTrackUp();
    EXPECT_EQ(layout.Rows()[0].track.Pregap, c.pregap);
    EXPECT_EQ(layout.Rows()[1].track.Pregap, 150);
  }
}

TEST(VisualCueLayout, ColumnTexts) {
  ScriptedUiServices ui;
  VisualCueLayout layout(ui);
  TTrackImageData t = Track(TrackMode::kMode2, 426, 0, 0, 75);
  // `Track` leaves the sector size alone, so it is set here to make the column differ from the
  // 2352 of the first row.
  t.SourceBPS = 2336;
  t.FileName = "/some/folder/My Disc.iso";
  layout.AddTrack(Track(TrackMode::kAudio, 1));
  layout.AddTrack(t);
  // The size column shows the track's real length, 1 sector, and not the length it is completed to
  // for burning. The name column drops the folder.
  EXPECT_EQ(layout.ColumnTexts(0),
            (std::array<std::string, 8>{"1", "Audio", "150", "0", "0", "1", "2352", "Audio.bin"}));
  EXPECT_EQ(layout.ColumnTexts(1), (std::array<std::string, 8>{"2", "Mode2", "150", "75", "1",
                                                               "426", "2336", "My Disc.iso"}));
  EXPECT_EQ(layout.DiscTypeLabel(), "DiscType: CD-ROM XA");
}

// Moves work on the first selected row, Delete on every selected row; the refresh follows.
TEST(VisualCueLayout, RowCommands) {
  ScriptedUiServices ui;
  VisualCueLayout layout(ui);
  layout.AddTrack(Track(TrackMode::kAudio, 10));
  layout.AddTrack(Track(TrackMode::kMode2, 20));
  layout.AddTrack(Track(TrackMode::kAudio, 30));
  // The rows told apart by their sizes.
  auto sizes = [&] {
    std::vector<int> n;
    for (const LayoutRow& r : layout.Rows()) n.push_back(r.track.SizeInSectors);
    return n;
  };
  layout.SelectRow(1, true);
  // The mode change between neighbours shifts with every move: with the Mode 2 row in front, the
  // two audio rows form one run.
  layout.MoveTrackUp();
  EXPECT_EQ(sizes(), (std::vector<int>{20, 10, 30}));
  EXPECT_EQ(layout.FirstSelectedRow(), 0);
  layout.MoveTrackUp();  // already first
  EXPECT_EQ(sizes(), (std::vector<int>{20, 10, 30}));
  layout.MoveTrackDown();
  layout.MoveTrackDown();
  EXPECT_EQ(sizes(), (std::vector<int>{10, 30, 20}));
  layout.MoveTrackDown();  // already last
  EXPECT_EQ(sizes(), (std::vector<int>{10, 30, 20}));
  // Two audio rows in a row now: the second gives back the pregap it had as a run's start.
  EXPECT_EQ(layout.Rows()[1].track.Pregap, 0);
  EXPECT_FALSE(layout.Rows()[1].track.ModeChange);
  EXPECT_EQ(layout.DiscType(), SessionFormat::kCdRomXa);
  layout.DeleteTrack();
  EXPECT_EQ(sizes(), (std::vector<int>{10, 30}));
  EXPECT_EQ(layout.DiscTypeLabel(), "DiscType: CD-DA or CD-ROM");
  layout.DeleteTrack();  // nothing selected
  EXPECT_EQ(layout.Rows().size(), 2u);
  layout.AddTrack(Track(TrackMode::kAudio, 5));
  layout.SelectAll(true);
  // Leaves the first and last rows selected. Deleting rows that are not neighbours shows that
  // removing one does not shift the deletion of the other onto the wrong row.
  layout.SelectRow(1, false);
  layout.DeleteTrack();
  EXPECT_EQ(sizes(), (std::vector<int>{30}));
  layout.ClearLayout();
  EXPECT_TRUE(layout.Rows().empty());
  EXPECT_EQ(layout.TotalSectorsText(), "Total Sectors: 0");
}

TEST(VisualCueLayout, MenuStates) {
  ScriptedUiServices ui;
  VisualCueLayout layout(ui);
  // Flattens the state into a list so that one comparison covers every item. The order here is the
  // order of the digits in each expected list below, so change both together.
  auto on = [](const LayoutMenuState& m) {
    return std::vector<bool>{m.loadCue, m.openExplorer, m.sectorBrowser, m.chunker,     m.checker,
                             m.burn,    m.moveUp,       m.moveDown,      m.deleteTrack, m.clear};
  };
  using V = std::vector<bool>;
  // The argument is the number of recorders. Burn needs both a track and a recorder, and the items
  // that act on a track need a selection. Loading a sheet, opening the folder and clearing stay on
  // even for an empty layout.
  EXPECT_EQ(on(layout.MenuState(1)), (V{1, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(layout.BurnRefusal(1), kBurnNothingInLayout);
  layout.AddTrack(Track(TrackMode::kAudio, 10));
  EXPECT_EQ(on(layout.MenuState(1)), (V{1, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(on(layout.MenuState(0)), (V{1, 1, 0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(layout.BurnRefusal(0), kBurnNoRecorder);
  // An empty text means the burn may go ahead.
  EXPECT_EQ(layout.BurnRefusal(2), "");
  layout.SelectAll(true);
  // One row: nowhere to move it.
  EXPECT_EQ(on(layout.MenuState(2)), (V{1, 1, 1, 1, 1, 1, 0, 0, 1, 1}));
  layout.AddTrack(Track(TrackMode::kAudio, 10));
  EXPECT_EQ(on(layout.MenuState(2)), (V{1, 1, 1, 1, 1, 1, 0, 1, 1, 1}));
  layout.SelectRow(1, true);
  layout.SelectRow(0, false);
  // The last of two rows is now the only one selected, so the two moves swap: up is on and down is
  // off.
  EXPECT_EQ(on(layout.MenuState(2)), (V{1, 1, 1, 1, 1, 1, 1, 0, 1, 1}));
}

}  // namespace
}  // namespace kl
