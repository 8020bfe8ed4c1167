#include "layout/cue_import.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

struct ExpectedTrack {
  int number;
  std::string mode;
  int bps;
  int pregap;
  int postgap;
  int startOffset;
  int sectors;
  std::vector<TTrackIndex> indexes;  // Number, Position, Length
  std::string file;                  // path below the test folder
};

void ExpectTracks(const std::vector<TTrackList>& lists,
                  const std::vector<std::vector<ExpectedTrack>>& expected, const fs::path& root) {
  ASSERT_EQ(lists.size(), expected.size());
  for (size_t l = 0; l < lists.size(); ++l) {
    ASSERT_EQ(lists[l].size(), expected[l].size()) << "list " << l;
    for (size_t t = 0; t < lists[l].size(); ++t) {
      SCOPED_TRACE("list " + std::to_string(l) + " track " + std::to_string(t));
      const TTrackImageData& got = lists[l][t];
      const ExpectedTrack& want = expected[l][t];
      EXPECT_EQ(got.TrackNumber, want.number);
      // Shown as the sheet wrote it; the program's own modes become theirs.
      EXPECT_EQ(TrackModeName(got), want.mode);
      EXPECT_EQ(got.Mode, ParseTrackMode(want.mode).value_or(TrackMode::kOther));
      EXPECT_EQ(got.SourceBPS, want.bps);
      EXPECT_EQ(got.Pregap, want.pregap);
      EXPECT_EQ(got.Postgap, want.postgap);
      EXPECT_EQ(got.StartOffset, want.startOffset);
      EXPECT_EQ(got.SizeInSectors, want.sectors);
      EXPECT_EQ(got.SizeInBytes, want.sectors * want.bps);
      EXPECT_EQ(got.EndOffset, want.startOffset + want.sectors * want.bps);
      EXPECT_EQ(got.HasIndexZero, !want.indexes.empty() && want.indexes[0].Number == 0);
      ASSERT_EQ(got.IndexCount, static_cast<int>(want.indexes.size()));
      for (size_t i = 0; i < want.indexes.size(); ++i) {
        EXPECT_EQ(got.Indexes[i], want.indexes[i]) << "index entry " << i;
      }
      const fs::path file = root / want.file;
      EXPECT_EQ(got.FileName, file.string());
      EXPECT_EQ(got.FilePath, file.parent_path().string() + "/");
      EXPECT_EQ(got.FileType, "BINARY");
    }
  }
}

// Real-world sheets: each fixture with the image files it names, sized in sectors of 2352
// unless said otherwise. File names on disk may differ in case from the sheet.
struct SheetCase {
  std::string fixture;
  std::vector<std::pair<std::string, int64_t>> files;  // path below the folder, bytes
  std::vector<std::vector<ExpectedTrack>> expected;
};

class CueFixtures : public ::testing::TestWithParam<SheetCase> {};

TEST_P(CueFixtures, ImportsAsExpected) {
  const SheetCase& c = GetParam();
  test::TempDir dir;
  fs::copy_file(test::Fixture("cue/" + c.fixture), dir.Path() / c.fixture);
  for (const auto& [name, size] : c.files) test::MakeSizedFile(dir.Path() / name, size);
  ScriptedUiServices ui;
  std::vector<TTrackList> lists;
  EXPECT_FALSE(ImportCueSheet((dir.Path() / c.fixture).string(), lists, ui));
  EXPECT_TRUE(ui.Boxes().empty()) << ui.BoxTexts().front();
  EXPECT_TRUE(ui.Prompts().empty());
  ExpectTracks(lists, c.expected, dir.Path());
}

INSTANTIATE_TEST_SUITE_P(
    RealWorld, CueFixtures,
    ::testing::Values(
        // BOM, CR LF, REM/CATALOG/TITLE/PERFORMER before FILE, FLAGS and TITLE inside, INDEX 00.
        SheetCase{"bom_crlf_rem.cue",
                  {{"Mixed Mode.bin", 20 * 2352}},
                  {{{1, "Mode1", 2352, 0, 0, 0, 10, {{1, 0, 10}}, "Mixed Mode.bin"},
                    {2,
                     "Audio",
                     2352,
                     0,
                     0,
                     10 * 2352,
                     10,
                     {{0, 10, 2}, {1, 12, 8}},
                     "Mixed Mode.bin"}}}},
        // Lower-case keywords; the file's name differs in case; MODE2/2336.
        SheetCase{"lower_case.cue",
                  {{"Game.bin", 7 * 2336}},
                  {{{1, "Mode2", 2336, 0, 0, 0, 7, {{1, 0, 7}}, "Game.bin"}}}},
        // "\" as separator, folder and file in other case than written.
        SheetCase{"backslash.cue",
                  {{"data/track 01.BIN", 5 * 2048}},
                  {{{1, "Mode1", 2048, 0, 0, 0, 5, {{1, 0, 5}}, "data/track 01.BIN"}}}},
        // Two FILE groups: offsets count from the start of each file.
        SheetCase{
            "two_files.cue",
            {{"Game (Track 1).bin", 30 * 2352}, {"Game (Track 2).bin", 12 * 2352}},
            {{{1, "Mode2", 2352, 0, 0, 0, 30, {{1, 0, 30}}, "Game (Track 1).bin"}},
             {{2, "Audio", 2352, 0, 0, 0, 12, {{0, 0, 2}, {1, 2, 10}}, "Game (Track 2).bin"}}}},
        // Unquoted name with a blank, ISRC, PREGAP and POSTGAP.
        SheetCase{"gaps_isrc.cue",
                  {{"karaoke song.bin", 9 * 2352}},
                  {{{1, "Audio", 2352, 0, 0, 0, 5, {{1, 0, 5}}, "karaoke song.bin"},
                    {2, "Audio", 2352, 150, 75, 5 * 2352, 4, {{1, 5, 4}}, "karaoke song.bin"}}}}),
    [](const auto& info) {
      std::string name = info.param.fixture.substr(0, info.param.fixture.find('.'));
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// The worked example over a sparse file of 112,896,000 bytes (48,000 raw sectors).
TEST(Cue, WorkedExampleSizesAndIndexLengths) {
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "image.bin", 112896000);
  const std::string head =
      "FILE \"image.bin\" BINARY\n"
      "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n";
  const std::string body = "    INDEX 00 10:00:00\n    INDEX 01 10:02:00\n";
  struct Variant {
    std::string sheet;
    std::vector<ExpectedTrack> tracks;
  };
  const std::vector<Variant> variants = {
      {head + body,
       {{1, "Mode1", 2352, 0, 0, 0, 45000, {{1, 0, 45000}}, "image.bin"},
        {2,
         "Audio",
         2352,
         0,
         0,
         105840000,
         3000,
         {{0, 45000, 150}, {1, 45150, 2850}},
         "image.bin"}}},
      // PREGAP adds to the track without changing its size; the last track still ends at the
      // end of the file; a third track has neither pregap nor INDEX 00.
      {head + "    PREGAP 00:02:00\n" + body + "  TRACK 03 AUDIO\n    INDEX 01 10:22:00\n",
       {{1, "Mode1", 2352, 0, 0, 0, 45000, {{1, 0, 45000}}, "image.bin"},
        {2,
         "Audio",
         2352,
         150,
         0,
         105840000,
         3000 - 1350,
         {{0, 45000, 150}, {1, 45150, 1500}},
         "image.bin"},
        {3, "Audio", 2352, 0, 0, 109720800, 1350, {{1, 46650, 1350}}, "image.bin"}}},
  };
  for (const Variant& v : variants) {
    test::WriteText(dir.Path() / "image.cue", v.sheet);
    ScriptedUiServices ui;
    std::vector<TTrackList> lists;
    ASSERT_FALSE(ImportCueSheet((dir.Path() / "image.cue").string(), lists, ui));
    ExpectTracks(lists, {v.tracks}, dir.Path());
    EXPECT_EQ(lists[0][0].EndOffset, 105840000);
    EXPECT_EQ(lists[0].back().EndSector, 48000);
  }
}

// A first INDEX past the file's start: the track starts there, so that its offsets and its
// size describe the same sectors.
TEST(Cue, FirstTrackStartsAtItsFirstIndex) {
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "a.bin", 10 * 2352);
  test::WriteText(dir.Path() / "a.cue",
                  "FILE a.bin BINARY\nTRACK 1 MODE1/2352\nINDEX 1 00:00:02\n");
  ScriptedUiServices ui;
  std::vector<TTrackList> lists;
  ASSERT_FALSE(ImportCueSheet((dir.Path() / "a.cue").string(), lists, ui));
  ExpectTracks(lists, {{{1, "Mode1", 2352, 0, 0, 2 * 2352, 8, {{1, 2, 8}}, "a.bin"}}}, dir.Path());
}

// A file that ends in part of a sector. Audio is taken to its last whole sample (four bytes,
// two channels), the part-sector completed with silence as it is written: no sample is lost and
// no file refused. Data ends at the nearest whole sector, halves to even, so that a data track
// neither drops a nearly whole sector nor counts a sliver.
TEST(Cue, LastTrackOfAFileThatEndsInPartOfASector) {
  struct Case {
    const char* mode;
    int64_t extraBytes;
    int sectors;
    int64_t held;  // bytes the track holds
  };
  const Case cases[] = {
      {"AUDIO", 1175, 11, 10 * 2352 + 1172},
      {"AUDIO", 1176, 11, 10 * 2352 + 1176},
      {"AUDIO", 2351, 11, 10 * 2352 + 2348},
      {"AUDIO", 3, 10, 10 * 2352},
      {"AUDIO", 3 * 1176, 12, 11 * 2352 + 1176},
      {"MODE1/2352", 1175, 10, 10 * 2352},
      {"MODE1/2352", 1176, 10, 10 * 2352},
      {"MODE1/2352", 1177, 11, 10 * 2352 + 1177},
      {"MODE1/2352", 3 * 1176, 12, 11 * 2352 + 1176},
      {"MODE1/2352", 2351, 11, 10 * 2352 + 2351},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.extraBytes));
    test::WriteText(dir.Path() / "p.cue",
                    std::string("FILE p.bin BINARY\nTRACK 01 ") + c.mode + "\nINDEX 01 00:00:00\n");
    test::MakeSizedFile(dir.Path() / "p.bin", 10 * 2352 + c.extraBytes);
    ScriptedUiServices ui;
    std::vector<TTrackList> lists;
    ASSERT_FALSE(ImportCueSheet((dir.Path() / "p.cue").string(), lists, ui));
    const TTrackImageData& track = lists.at(0).at(0);
    EXPECT_EQ(track.SizeInSectors, c.sectors);
    EXPECT_EQ(track.EndSector, c.sectors);
    EXPECT_EQ(track.Indexes[0], (TTrackIndex{1, 0, c.sectors}));
    EXPECT_EQ(track.StartOffset, 0);
    EXPECT_EQ(track.SizeInBytes, c.held);
    EXPECT_EQ(track.EndOffset, c.held);
  }
}

// Broken sheets: one error box naming the sheet, the line number and the line; nothing added.
TEST(Cue, RefusesBrokenSheetsNamingTheLine) {
  std::string hundredTracks = "FILE \"a.bin\" BINARY\n";
  for (int t = 1; t <= 100; ++t) {
    hundredTracks += "TRACK " + std::to_string(t) + " AUDIO\nINDEX 01 00:00:00\n";
  }
  std::string manyIndexes = "FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\n";
  for (int i = 0; i <= 100; ++i) manyIndexes += "INDEX " + std::to_string(i) + " 00:00:00\n";
  const std::string file = "FILE \"a.bin\" BINARY\n";
  struct Case {
    std::string sheet;
    int line;
    std::string text;
    std::string_view why;
  };
  const std::vector<Case> cases = {
      {"", 0, "", kCueNoFileLine},
      {"REM only\r\nTITLE \"x\"\r\n", 0, "", kCueNoFileLine},
      {file, 1, "FILE \"a.bin\" BINARY", kCueFileWithoutTrack},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n" + file, 4, "FILE \"a.bin\" BINARY",
       kCueFileWithoutTrack},
      {file + "  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n", 2, "TRACK 01 AUDIO",
       kCueTrackWithoutIndex1},
      {hundredTracks, 200, "TRACK 100 AUDIO", kCueTooManyTracks},
      {manyIndexes, 103, "INDEX 100 00:00:00", kCueTooManyIndexes},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:11\n", 3, "INDEX 01 00:00:11", kCueIndexPastEnd},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:05\nTRACK 02 AUDIO\nINDEX 01 00:00:04\n", 5,
       "INDEX 01 00:00:04", kCueIndexBackwards},
      {file + "TRACK x1 AUDIO\nINDEX 01 00:00:00\n", 2, "TRACK x1 AUDIO", kCueBadNumber},
      // Digits only, nine at most: no sign, however harmless.
      {file + "TRACK +1 AUDIO\nINDEX 01 00:00:00\n", 2, "TRACK +1 AUDIO", kCueBadNumber},
      {file + "TRACK 0000000001 AUDIO\nINDEX 01 00:00:00\n", 2, "TRACK 0000000001 AUDIO",
       kCueBadNumber},
      {file + "TRACK 01 AUDIO\nINDEX 01 -0:00:00\n", 3, "INDEX 01 -0:00:00", kCueBadNumber},
      {file + "TRACK 01\nINDEX 01 00:00:00\n", 2, "TRACK 01", kCueBadNumber},
      {file + "TRACK 01 MODE1/23x2\nINDEX 01 00:00:00\n", 2, "TRACK 01 MODE1/23x2", kCueBadNumber},
      {file + "TRACK 01 AUDIO\nINDEX 01 0:00:00\n", 3, "INDEX 01 0:00:00", kCueBadNumber},
      {file + "TRACK 01 AUDIO\nPREGAP 00:0a:00\nINDEX 01 00:00:00\n", 3, "PREGAP 00:0a:00",
       kCueBadNumber},
      {file + "TRACK 01 MODE1/0\nINDEX 01 00:00:00\n", 2, "TRACK 01 MODE1/0", kCueBadSectorSize},
      {file + "TRACK 01 MODE1/99999\nINDEX 01 00:00:00\n", 2, "TRACK 01 MODE1/99999",
       kCueBadSectorSize},
      // INDEX numbers rise within a track, 00 only first; real sheets may skip a number.
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 01 00:00:02\n", 4, "INDEX 01 00:00:02",
       kCueIndexOrder},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 00 00:00:02\n", 4, "INDEX 00 00:00:02",
       kCueIndexOrder},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 03 00:00:02\nINDEX 02 00:00:04\n", 5,
       "INDEX 02 00:00:04", kCueIndexOrder},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 100 00:00:02\n", 4, "INDEX 100 00:00:02",
       kCueIndexNumberRange},
      {file + "INDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", 2, "INDEX 01 00:00:00",
       kCueIndexWithoutTrack},
      // After a FILE line only the rest of a track whose INDEX 01 is still to come may follow.
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n" + file + "INDEX 02 00:00:00\n", 5,
       "INDEX 02 00:00:00", kCueIndexWithoutTrack},
      {file + "TRACK 01 AUDIO\nINDEX 00 00:00:00\n" + file + "INDEX 02 00:00:00\n", 2,
       "TRACK 01 AUDIO", kCueTrackWithoutIndex1},
      // Seconds run to 59 and frames to 74; three digits of minutes are cdrwin's.
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:100\n", 3, "INDEX 01 00:00:100", kCueTimeRange},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:60:00\n", 3, "INDEX 01 00:60:00", kCueTimeRange},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:75\n", 3, "INDEX 01 00:00:75", kCueTimeRange},
      {file + "TRACK 01 AUDIO\nPREGAP 00:02:75\nINDEX 01 00:00:00\n", 3, "PREGAP 00:02:75",
       kCueTimeRange},
      {file + "TRACK 01 AUDIO\nINDEX 01 00.00.00\n", 3, "INDEX 01 00.00.00", kCueBadNumber},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:00:00\n", 3, "INDEX 01 00:00:00:00", kCueBadNumber},
      {file + "TRACK 01 AUDIO\nINDEX 01 0000:00:00\n", 3, "INDEX 01 0000:00:00", kCueBadNumber},
      {file + "TRACK 01 AUDIO\nINDEX 01 00:00:0\n", 3, "INDEX 01 00:00:0", kCueBadNumber},
      {file + "TRACK 00 AUDIO\nINDEX 01 00:00:00\n", 2, "TRACK 00 AUDIO", kCueTrackNumberRange},
      {file + "TRACK 100 AUDIO\nINDEX 01 00:00:00\n", 2, "TRACK 100 AUDIO", kCueTrackNumberRange},
      // Modes and sector sizes the writers have no way to put on a disc.
      {file + "TRACK 01 MODE3_FORM1\nINDEX 01 00:00:00\n", 2, "TRACK 01 MODE3_FORM1",
       kCueModeNotWritable},
      {file + "TRACK 01 CDG\nINDEX 01 00:00:00\n", 2, "TRACK 01 CDG", kCueModeNotWritable},
      {file + "TRACK 01 CDI/2352\nINDEX 01 00:00:00\n", 2, "TRACK 01 CDI/2352",
       kCueModeNotWritable},
      {file + "TRACK 01 MODE1/2336\nINDEX 01 00:00:00\n", 2, "TRACK 01 MODE1/2336",
       kCueModeNotWritable},
      {file + "TRACK 01 MODE2/2048\nINDEX 01 00:00:00\n", 2, "TRACK 01 MODE2/2048",
       kCueModeNotWritable},
      {file + "TRACK 01 AUDIO/2048\nINDEX 01 00:00:00\n", 2, "TRACK 01 AUDIO/2048",
       kCueModeNotWritable},
  };
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "a.bin", 10 * 2352);
  const std::string sheet = (dir.Path() / "bad.cue").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet.substr(0, 80));
    test::WriteText(sheet, c.sheet);
    ScriptedUiServices ui;
    std::vector<TTrackList> lists;
    EXPECT_TRUE(ImportCueSheet(sheet, lists, ui));
    EXPECT_TRUE(lists.empty());
    ASSERT_EQ(ui.Boxes().size(), 1u);
    EXPECT_EQ(ui.Boxes()[0].kind, BoxKind::kError);
    EXPECT_EQ(ui.Boxes()[0].text, CueSheetErrorText(sheet, c.line, c.text, c.why));
    EXPECT_TRUE(ui.Prompts().empty());
  }
}

TEST(Cue, ErrorTextNamesSheetLineAndLine) {
  EXPECT_EQ(CueSheetErrorText("/x/a.cue", 3, "INDEX 01 0:00:00", kCueBadNumber),
            "Unable to load Cue file /x/a.cue.  Line 3: \"INDEX 01 0:00:00\" - a number does not "
            "convert.  The import tracks from Cue operation has been aborted.");
  // A fault of the whole sheet, with no line to name, starts a sentence of its own.
  EXPECT_EQ(CueSheetErrorText("/x/a.cue", 0, "", kCueNoFileLine),
            "Unable to load Cue file /x/a.cue.  The sheet has no FILE line.  The import tracks "
            "from Cue operation has been aborted.");
}

TEST(Cue, UnreadableSheet) {
  test::TempDir dir;
  for (const std::string& sheet : {dir / "missing.cue", dir.Path().string()}) {
    ScriptedUiServices ui;
    std::vector<TTrackList> lists;
    EXPECT_TRUE(ImportCueSheet(sheet, lists, ui));
    EXPECT_EQ(
        ui.BoxTexts(),
        std::vector<std::string>{
            "Unable to load Cue file.  An error occurred while trying to open " + sheet + "."});
  }
}

// The image is not where the sheet says: the user is told, then asked; cancelling ends the
// import without a further box, and nothing of the sheet is added, earlier groups included.
TEST(Cue, MissingImageAsksTheUser) {
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "first.bin", 4 * 2352);
  test::MakeSizedFile(dir.Path() / "elsewhere" / "moved.bin", 6 * 2352);
  const std::string sheet = dir / "two.cue";
  test::WriteText(sheet,
                  "FILE \"first.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                  "FILE \"C:\\Rips\\gone.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
  const std::string title = CueImageNotFoundTitle((dir.Path() / "gone.bin").string());
  EXPECT_EQ(title, (dir.Path() / "gone.bin").string() +
                       " not found.  Please specify location of image file.");
  {
    ScriptedUiServices ui;  // cancels the prompt
    std::vector<TTrackList> lists;
    EXPECT_TRUE(ImportCueSheet(sheet, lists, ui));
    EXPECT_TRUE(lists.empty());
    EXPECT_EQ(ui.BoxTexts(), std::vector<std::string>{title});
    ASSERT_EQ(ui.Prompts().size(), 1u);
    EXPECT_EQ(ui.Prompts()[0].prompt.title, title);
  }
  {
    ScriptedUiServices ui;
    ui.QueueFiles({dir / "no-such.bin"});
    std::vector<TTrackList> lists;
    EXPECT_TRUE(ImportCueSheet(sheet, lists, ui));
    EXPECT_EQ(ui.BoxTexts(),
              (std::vector<std::string>{title, std::string(kCueImageNotFoundByUser)}));
  }
  {
    ScriptedUiServices ui;
    ui.QueueFiles({(dir.Path() / "elsewhere" / "moved.bin").string()});
    std::vector<TTrackList> lists;
    ASSERT_FALSE(ImportCueSheet(sheet, lists, ui));
    ExpectTracks(lists,
                 {{{1, "Audio", 2352, 0, 0, 0, 4, {{1, 0, 4}}, "first.bin"}},
                  {{2, "Audio", 2352, 0, 0, 0, 6, {{1, 0, 6}}, "elsewhere/moved.bin"}}},
                 dir.Path());
  }
}

// A FILE line without a type word names its file all the same.
TEST(Cue, FileLineWithoutTypeWordNamesTheFile) {
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "a b.bin", 2352);
  test::WriteText(dir.Path() / "a.cue", "FILE \"a b.bin\"\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  ScriptedUiServices ui;
  std::vector<TTrackList> lists;
  ASSERT_FALSE(ImportCueSheet(dir / "a.cue", lists, ui));
  EXPECT_TRUE(ui.Prompts().empty());
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].size(), 1u);
  EXPECT_EQ(lists[0][0].FileName, (dir.Path() / "a b.bin").string());
  EXPECT_EQ(lists[0][0].FileType, "");
}

// An image that is there but cannot be opened is named with the cause, and nobody is sent
// looking for it elsewhere. Root opens any file, so the import runs in a child process that
// has given up root first.
TEST(Cue, UnopenableImageNamesTheCause) {
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "locked.bin", 4 * 2352);
  test::MakeSizedFile(dir.Path() / "elsewhere" / "locked.bin", 4 * 2352);
  test::WriteText(dir.Path() / "s.cue",
                  "FILE locked.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  fs::permissions(dir.Path(), fs::perms::all);
  fs::permissions(dir.Path() / "s.cue", fs::perms::owner_all | fs::perms::others_read);
  fs::permissions(dir.Path() / "locked.bin", fs::perms::none);
  // The child is a copy of this process: the folder stays this side's to remove.
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto importAsUser = [&dir] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(2);
    ScriptedUiServices ui;
    ui.QueueFiles({(dir.Path() / "elsewhere" / "locked.bin").string()});
    std::vector<TTrackList> lists;
    const bool failed = ImportCueSheet(dir / "s.cue", lists, ui);
    const std::vector<std::string> expected = {
        CueImageOpenErrorText((dir.Path() / "locked.bin").string(), std::strerror(EACCES))};
    const bool right = failed && lists.empty() && ui.Prompts().empty() && ui.BoxTexts() == expected;
    for (const std::string& text : ui.BoxTexts()) std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(right ? 0 : 1);
  };
  EXPECT_EXIT(importAsUser(), ::testing::ExitedWithCode(0), "");
}

// The name as written is tried beside the sheet first, then in the current directory; the
// case-insensitive match comes after both.
TEST(Cue, SheetFolderBeforeCurrentDirectory) {
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "sheet" / "x.bin", 3 * 2352);
  test::MakeSizedFile(dir.Path() / "cwd" / "x.bin", 5 * 2352);
  test::MakeSizedFile(dir.Path() / "cwd" / "sub" / "y.bin", 7 * 2352);
  test::MakeSizedFile(dir.Path() / "sheet" / "SUB" / "Y.BIN", 9 * 2352);
  test::WriteText(dir.Path() / "sheet" / "s.cue",
                  "FILE x.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                  "FILE sub/y.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n");
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path() / "cwd");
  ScriptedUiServices ui;
  std::vector<TTrackList> lists;
  const bool failed = ImportCueSheet((dir.Path() / "sheet" / "s.cue").string(), lists, ui);
  fs::current_path(previous);
  ASSERT_FALSE(failed);
  ExpectTracks(lists,
               {{{1, "Audio", 2352, 0, 0, 0, 3, {{1, 0, 3}}, "sheet/x.bin"}},
                {{2, "Audio", 2352, 0, 0, 0, 7, {{1, 0, 7}}, "cwd/sub/y.bin"}}},
               dir.Path());
}

TEST(Cue, RefusesImagesOverTwoGigabytes) {
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "big.bin", int64_t{2147483647} + 1);
  test::WriteText(dir.Path() / "big.cue",
                  "FILE big.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  ScriptedUiServices ui;
  std::vector<TTrackList> lists;
  EXPECT_TRUE(ImportCueSheet(dir / "big.cue", lists, ui));
  EXPECT_EQ(ui.BoxTexts(),
            std::vector<std::string>{ImageTooLargeText((dir.Path() / "big.bin").string())});
}

TEST(Cue, FindFileIgnoringCaseWalksEachComponent) {
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "Disc One" / "Track01.BIN", 1);
  fs::create_directories(dir.Path() / "disc one");  // an exact match wins over a case variant
  test::MakeSizedFile(dir.Path() / "disc one" / "other.bin", 1);
  EXPECT_EQ(FindFileIgnoringCase("DISC ONE\\track01.bin", dir.Path()),
            dir.Path() / "Disc One" / "Track01.BIN");
  EXPECT_EQ(FindFileIgnoringCase("disc one/OTHER.BIN", dir.Path()),
            dir.Path() / "disc one" / "other.bin");
  EXPECT_FALSE(FindFileIgnoringCase("disc one", dir.Path()));  // a folder is not an image
  EXPECT_FALSE(FindFileIgnoringCase("nothing/track01.bin", dir.Path()));
}

}  // namespace
}  // namespace kl
