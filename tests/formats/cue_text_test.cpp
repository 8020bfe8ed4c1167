// The cue sheet reader without the file system: the sheet as text, the images through a lookup.
#include <gtest/gtest.h>

#include <map>

#include "formats/cue.h"

namespace kl {
namespace {

// Answers from a table of images by the name as written; records every name it was asked for.
struct TableLookup {
  std::map<std::string, CueImageFile> images;
  std::vector<std::string> asked;

  CueImageLookup Function() {
    return [this](const std::string& name) -> std::optional<CueImageFile> {
      asked.push_back(name);
      const auto it = images.find(name);
      if (it == images.end()) return std::nullopt;
      return it->second;
    };
  }
};

TEST(CueText, LaysTracksOverTheImagesTheLookupFinds) {
  TableLookup table;
  table.images["C:\\Rips\\One.bin"] = {"rips/one.bin", 10 * 2352};
  table.images["two.bin"] = {"two.bin", 4 * 2352 + 1};
  const std::string sheet =
      "\xEF\xBB\xBFREM before the first FILE\r\n"
      "FILE \"C:\\Rips\\One.bin\" BINARY\r\n"
      "TRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"
      "TRACK 02 AUDIO\r\nINDEX 00 00:00:06\r\nINDEX 01 00:00:07\r\n"
      "FILE two.bin BINARY\nTRACK 03 AUDIO\nINDEX 01 00:00:00";
  std::vector<TTrackList> lists;
  std::string error = "left over";
  ASSERT_FALSE(ReadCueSheetText(sheet, "s.cue", table.Function(), lists, error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(table.asked, (std::vector<std::string>{"C:\\Rips\\One.bin", "two.bin"}));
  ASSERT_EQ(lists.size(), 2u);
  ASSERT_EQ(lists[0].size(), 2u);
  ASSERT_EQ(lists[1].size(), 1u);
  const TTrackImageData& second = lists[0][1];
  EXPECT_EQ(second.FileName, "rips/one.bin");
  EXPECT_EQ(second.FilePath, "rips/");
  EXPECT_EQ(second.StartOffset, 6 * 2352);
  EXPECT_EQ(second.SizeInSectors, 4);
  EXPECT_EQ(second.Indexes[0], (TTrackIndex{0, 6, 1}));
  EXPECT_EQ(second.Indexes[1], (TTrackIndex{1, 7, 3}));
  EXPECT_EQ(lists[1][0].FileName, "two.bin");
  EXPECT_EQ(lists[1][0].SizeInSectors, 4);  // the odd byte does not make a sector
}

// One file of 2448-byte data sectors and then 2352-byte audio: the last track is what is left
// after the data, counted in its own sector size, and a track that runs past the file's end is
// refused on the line of the index after it.
TEST(CueText, OneFileOfTwoSectorSizes) {
  TableLookup table;
  table.images["m.bin"] = {"m.bin", 10 * 2448 + 5 * 2352 - 100};
  const std::string tracks =
      "FILE m.bin BINARY\nTRACK 01 MODE1/2448\nINDEX 01 00:00:00\nTRACK 02 AUDIO\n";
  std::vector<TTrackList> lists;
  std::string error;
  ASSERT_FALSE(
      ReadCueSheetText(tracks + "INDEX 01 00:00:10\n", "m.cue", table.Function(), lists, error))
      << error;
  const TTrackImageData& audio = lists.at(0).at(1);
  EXPECT_EQ(audio.StartOffset, 10 * 2448);
  EXPECT_EQ(audio.SizeInBytes, 5 * 2352 - 100);
  EXPECT_EQ(audio.SizeInSectors, 5);
  EXPECT_EQ(audio.EndSector, 15);

  lists.clear();
  EXPECT_TRUE(ReadCueSheetText(tracks + "INDEX 01 00:00:10\nTRACK 03 AUDIO\nINDEX 01 00:00:15\n",
                               "m.cue", table.Function(), lists, error));
  EXPECT_NE(error.find("Line 7: \"INDEX 01 00:00:15\" - the position lies beyond"),
            std::string::npos)
      << error;
}

// What a track should come out as: its list, where its own sectors lie and, for a track whose
// INDEX 00 the sheet leaves in the previous file, that lead piece.
struct WantTrack {
  size_t list;
  int number;
  std::string file;
  int32_t startOffset;
  int32_t ownBytes;
  int32_t sectors;
  std::vector<TTrackIndex> indexes;
  TTrackLeadPiece lead;
};

// Sheets of one file per track as rippers write them. EAC's "noncompliant" shape leaves a
// track's INDEX 00 in the previous file and gives its INDEX 01 after the next FILE line.
TEST(CueText, GapsLeftInThePreviousFile) {
  struct Case {
    std::string sheet;
    std::map<std::string, int64_t> sizes;
    std::vector<size_t> listSizes;
    std::vector<WantTrack> tracks;
  };
  const int32_t s = 2352;
  const std::string eacHead =
      "\xEF\xBB\xBFREM GENRE Rock\r\nREM COMMENT \"ExactAudioCopy v1.6\"\r\nTITLE \"Album\"\r\n"
      "FILE \"01 - A.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    TITLE \"A\"\r\n"
      "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"B\"\r\n    INDEX 00 00:00:07\r\n"
      "FILE \"02 - B.bin\" BINARY\r\n    INDEX 01 00:00:00\r\n";
  const Case cases[] = {
      // The gap of track 2 is the last 3 sectors of the first file; track 3 follows gaplessly.
      {eacHead + "  TRACK 03 AUDIO\r\n    INDEX 01 00:00:05\r\n",
       {{"01 - A.bin", 10 * s}, {"02 - B.bin", 8 * s}},
       {1, 2},
       {{0, 1, "01 - A.bin", 0, 7 * s, 7, {{1, 0, 7}}, {}},
        {1, 2, "02 - B.bin", 0, 5 * s, 8, {{0, 7, 3}, {1, 0, 5}}, {"01 - A.bin", 7 * s, 3 * s}},
        {1, 3, "02 - B.bin", 5 * s, 3 * s, 3, {{1, 5, 3}}, {}}}},
      // A first file that ends in part of a sector: the lead takes every byte, its length
      // counts the part sector.
      {eacHead,
       {{"01 - A.bin", 10 * s + 1000}, {"02 - B.bin", 8 * s}},
       {1, 1},
       {{0, 1, "01 - A.bin", 0, 7 * s, 7, {{1, 0, 7}}, {}},
        {1,
         2,
         "02 - B.bin",
         0,
         8 * s,
         12,
         {{0, 7, 4}, {1, 0, 8}},
         {"01 - A.bin", 7 * s, 3 * s + 1000}}}},
      // A file that holds nothing but the first track's INDEX 00.
      {"FILE \"00 - Gap.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 00 00:00:00\n"
       "FILE \"01 - A.bin\" BINARY\nINDEX 01 00:00:00\nINDEX 02 00:00:04\n",
       {{"00 - Gap.bin", 2 * s}, {"01 - A.bin", 6 * s}},
       {0, 1},
       {{1,
         1,
         "01 - A.bin",
         0,
         6 * s,
         8,
         {{0, 0, 2}, {1, 0, 4}, {2, 4, 2}},
         {"00 - Gap.bin", 0, 2 * s}}}},
      // Gaps left inside the previous track, and gaps at the start of their own track's file:
      // every track within its own file.
      {"FILE \"01.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
       "FILE \"02.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
       "FILE \"03.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:02\n",
       {{"01.bin", 4 * s}, {"02.bin", 5 * s}, {"03.bin", 6 * s}},
       {1, 1, 1},
       {{0, 1, "01.bin", 0, 4 * s, 4, {{1, 0, 4}}, {}},
        {1, 2, "02.bin", 0, 5 * s, 5, {{1, 0, 5}}, {}},
        {2, 3, "03.bin", 0, 6 * s, 6, {{0, 0, 2}, {1, 2, 4}}, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    TableLookup table;
    for (const auto& [name, size] : c.sizes) table.images[name] = {"rips/" + name, size};
    std::vector<TTrackList> lists;
    std::string error;
    ASSERT_FALSE(ReadCueSheetText(c.sheet, "s.cue", table.Function(), lists, error)) << error;
    ASSERT_EQ(lists.size(), c.listSizes.size());
    for (size_t l = 0; l < lists.size(); ++l) ASSERT_EQ(lists[l].size(), c.listSizes[l]);
    std::vector<size_t> next(lists.size(), 0);
    for (const WantTrack& want : c.tracks) {
      SCOPED_TRACE(want.number);
      const TTrackImageData& got = lists[want.list][next[want.list]++];
      EXPECT_EQ(got.TrackNumber, want.number);
      EXPECT_EQ(got.FileName, "rips/" + want.file);
      EXPECT_EQ(got.StartOffset, want.startOffset);
      EXPECT_EQ(got.SizeInBytes, want.ownBytes);
      EXPECT_EQ(got.EndOffset, want.startOffset + want.ownBytes);
      EXPECT_EQ(got.SizeInSectors, want.sectors);
      EXPECT_EQ(got.HasIndexZero, want.indexes[0].Number == 0);
      ASSERT_EQ(got.IndexCount, static_cast<int>(want.indexes.size()));
      for (size_t i = 0; i < want.indexes.size(); ++i) EXPECT_EQ(got.Indexes[i], want.indexes[i]);
      TTrackLeadPiece lead = want.lead;
      if (!lead.FileName.empty()) lead.FileName = "rips/" + lead.FileName;
      EXPECT_EQ(got.Lead, lead);
    }
  }
}

// The encodings and line ends sheets are saved in: each comes to the lookup as the UTF-8 name
// the file system has, whatever the sheet's own bytes were.
TEST(CueText, EncodingsAndLineEnds) {
  const auto utf16 = [](std::string_view ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
      // U+00F6 stands for the sheet's one letter outside ASCII, written as '~' here.
      const char16_t unit = c == '~' ? u'\u00F6' : static_cast<char16_t>(c);
      const char high = static_cast<char>(unit >> 8);
      const char low = static_cast<char>(unit & 0xFF);
      out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
  };
  const std::string body =
      "TRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nINDEX 01 00:00:01\r\n";
  struct Case {
    std::string sheet;
    std::string asked;
    std::string type;
  };
  const Case cases[] = {
      {utf16("FILE \"Mot~rhead.wav\" WAVE\r\n" + body, false), "Mot\xC3\xB6rhead.wav", "WAVE"},
      {utf16("FILE \"Mot~rhead.wav\" WAVE\r\n" + body, true), "Mot\xC3\xB6rhead.wav", "WAVE"},
      // Latin-1 and Windows-1252 bytes that are no UTF-8.
      {"FILE \"Mot\xF6rhead.wav\" WAVE\r\n" + body, "Mot\xC3\xB6rhead.wav", "WAVE"},
      {"FILE \"01 \x96 Caf\xE9.bin\" BINARY\n" + body, "01 \xE2\x80\x93 Caf\xC3\xA9.bin", "BINARY"},
      // UTF-8 stays as it is, with or without its byte order mark.
      {"\xEF\xBB\xBF"
       "FILE \"Mot\xC3\xB6rhead.wav\" WAVE\n" +
           body,
       "Mot\xC3\xB6rhead.wav", "WAVE"},
      // Line ends of CR alone, as old Mac programs save.
      {"FILE a.bin BINARY\rTRACK 01 AUDIO\rINDEX 01 00:00:00\rTRACK 02 AUDIO\rINDEX 01 00:00:01\r",
       "a.bin", "BINARY"},
      // A FILE line without its type word.
      {"FILE \"a b.bin\"\n" + body, "a b.bin", ""},
      {"FILE a.bin\n" + body, "a.bin", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    TableLookup table;
    table.images[c.asked] = {"x/" + c.asked, 4 * 2352};
    std::vector<TTrackList> lists;
    std::string error;
    ASSERT_FALSE(ReadCueSheetText(c.sheet, "s.cue", table.Function(), lists, error)) << error;
    EXPECT_EQ(table.asked, std::vector<std::string>{c.asked});
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_EQ(lists[0].size(), 2u);
    EXPECT_EQ(lists[0][0].FileType, c.type);
    EXPECT_EQ(lists[0][1].Indexes[0], (TTrackIndex{1, 1, 3}));
  }
}

// Times as cdrwin writes them past 99 minutes, and the last second and frame of a minute.
TEST(CueText, TimesAtTheirLimits) {
  TableLookup table;
  table.images["a.bin"] = {"a.bin", int64_t{450000 + 10} * 2352};
  const std::string sheet =
      "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nPREGAP 00:59:74\n"
      "INDEX 01 99:59:74\nTRACK 03 AUDIO\nINDEX 01 100:00:00\n";
  std::vector<TTrackList> lists;
  std::string error;
  ASSERT_FALSE(ReadCueSheetText(sheet, "s.cue", table.Function(), lists, error)) << error;
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].size(), 3u);
  EXPECT_EQ(lists[0][1].Pregap, 59 * 75 + 74);
  EXPECT_EQ(lists[0][1].Indexes[0], (TTrackIndex{1, 449999, 1}));
  EXPECT_EQ(lists[0][2].Indexes[0], (TTrackIndex{1, 450000, 10}));
}

// A broken line anywhere is found before any image is looked for; a lookup that finds nothing
// ends the reading with nothing more to say; sizes the lookup gives are checked like the file's.
TEST(CueText, RefusalsAndTheirTexts) {
  const std::string good = "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
  struct Case {
    std::string sheet;
    int64_t size;
    std::vector<std::string> asked;
    std::string error;
  };
  const Case cases[] = {
      {good + "FILE b.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:0x:00\n",
       2352,
       {},
       CueSheetErrorText("s.cue", 6, "INDEX 01 00:0x:00", kCueBadNumber)},
      {good + "FILE gone.bin BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
       2352,
       {"a.bin", "gone.bin"},
       ""},
      {good, int64_t{2147483647} + 1, {"a.bin"}, ImageTooLargeText("a.bin")},
      {"FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:02\n",
       2352,
       {"a.bin"},
       CueSheetErrorText("s.cue", 3, "INDEX 01 00:00:02", kCueIndexPastEnd)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    TableLookup table;
    table.images["a.bin"] = {"a.bin", c.size};
    table.images["b.bin"] = {"b.bin", c.size};
    std::vector<TTrackList> lists(1);
    std::string error;
    EXPECT_TRUE(ReadCueSheetText(c.sheet, "s.cue", table.Function(), lists, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(table.asked, c.asked);
    EXPECT_TRUE(lists.empty());
  }
}

}  // namespace
}  // namespace kl
