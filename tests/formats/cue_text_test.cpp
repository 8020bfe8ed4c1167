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
