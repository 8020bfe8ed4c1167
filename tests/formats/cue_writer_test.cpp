// The cue sheet writer: its lines, and sheets it writes read back by our own cue import, by
// cdrdao and by libcdio's cd-info as the tracks, gaps, indexes and codes that were written.
#include "formats/cue_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "formats/cue.h"
#include "support/other_tools.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::Capture;
using test::Installed;
using test::ShellQuoted;

constexpr int kFrame = 2352;

CueTrack Track(int number, CueTrackType type, std::vector<CueIndex> indexes) {
  CueTrack track;
  track.number = number;
  track.type = type;
  track.indexes = std::move(indexes);
  return track;
}

CueDocument Document(std::vector<CueFile> files, std::string catalog = "") {
  CueDocument document;
  document.catalog = std::move(catalog);
  document.files = std::move(files);
  return document;
}

TEST(CueWriter, LinesInTheOrderReadersExpect) {
  CueTrack data = Track(1, CueTrackType::kMode1Raw, {{1, 0}});
  data.postgap = 150;
  CueTrack audio =
      Track(2, CueTrackType::kAudio, {{0, 0}, {1, 4500 + 150}, {2, 4500 * 12 + 75 * 34 + 56}});
  audio.isrc = "USABC1234567";
  audio.pregap = 76;
  CueTrack odd = Track(10, CueTrackType::kOther, {{1, 75}});
  odd.otherType = "UNKNOWN/2352";
  const CueDocument document =
      Document({{"data one.bin", {data}},
                {"audio.bin", {audio}},
                {"x.bin", {Track(3, CueTrackType::kMode2Raw, {{1, 0}}), odd}}},
               "0123456789012");
  EXPECT_EQ(CueSheetText(document),
            "CATALOG 0123456789012\r\n"
            "FILE \"data one.bin\" BINARY\r\n"
            "  TRACK 01 MODE1/2352\r\n"
            "    INDEX 01 00:00:00\r\n"
            "    POSTGAP 00:02:00\r\n"
            "FILE \"audio.bin\" BINARY\r\n"
            "  TRACK 02 AUDIO\r\n"
            "    ISRC USABC1234567\r\n"
            "    PREGAP 00:01:01\r\n"
            "    INDEX 00 00:00:00\r\n"
            "    INDEX 01 01:02:00\r\n"
            "    INDEX 02 12:34:56\r\n"
            "FILE \"x.bin\" BINARY\r\n"
            "  TRACK 03 MODE2/2352\r\n"
            "    INDEX 01 00:00:00\r\n"
            "  TRACK 10 UNKNOWN/2352\r\n"
            "    INDEX 01 00:01:00\r\n");
  // Nothing to say, nothing written: no CATALOG, ISRC or gap lines.
  EXPECT_EQ(CueSheetText(Document({{"a.bin", {Track(1, CueTrackType::kAudio, {{1, 0}})}}})),
            "FILE \"a.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n");
}

struct RoundTripCase {
  std::string name;
  CueDocument document;
  std::vector<int32_t> fileFrames;  // the length of each file, in order
};
void PrintTo(const RoundTripCase& c, std::ostream* out) {
  *out << c.name;
}

// The document as written, in the words our import reads it back in.
std::vector<std::string> WrittenTracks(const CueDocument& document) {
  const std::map<CueTrackType, std::string> modes = {{CueTrackType::kAudio, "Audio/2352"},
                                                     {CueTrackType::kMode1Raw, "Mode1/2352"},
                                                     {CueTrackType::kMode2Raw, "Mode2/2352"}};
  std::vector<std::string> shape;
  for (const CueFile& file : document.files) {
    for (const CueTrack& track : file.tracks) {
      std::string line = file.name + " " + std::to_string(track.number) + " " +
                         modes.at(track.type) + " pregap " + std::to_string(track.pregap);
      for (const CueIndex& index : track.indexes) {
        line += " [" + std::to_string(index.number) + " @" + std::to_string(index.frames) + "]";
      }
      shape.push_back(line + " postgap " + std::to_string(track.postgap));
    }
  }
  return shape;
}

std::vector<std::string> ReadTracks(const std::vector<TTrackList>& files) {
  std::vector<std::string> shape;
  for (const TTrackList& file : files) {
    for (const TTrackImageData& track : file) {
      std::string line = fs::path(track.FileName).filename().string() + " " +
                         std::to_string(track.TrackNumber) + " " +
                         std::string(TrackModeName(track)) + "/" + std::to_string(track.SourceBPS) +
                         " pregap " + std::to_string(track.Pregap);
      for (int i = 0; i < track.IndexCount; ++i) {
        line += " [" + std::to_string(track.Indexes[i].Number) + " @" +
                std::to_string(track.Indexes[i].Position) + "]";
      }
      shape.push_back(line + " postgap " + std::to_string(track.Postgap));
    }
  }
  return shape;
}

// The disc our import lays the tracks out as, in cdrdao's words: the frames before each
// INDEX 01 that belong to the track (a PREGAP and an INDEX 00), where INDEX 01 and the later
// indexes start on the disc, and where the track ends, its POSTGAP included.
std::vector<std::string> DiscOfTracks(const std::vector<TTrackList>& files) {
  const std::map<TrackMode, std::string> modes = {{TrackMode::kAudio, "AUDIO"},
                                                  {TrackMode::kMode1, "MODE1_RAW"},
                                                  {TrackMode::kMode2, "MODE2_RAW"}};
  std::vector<std::string> disc;
  int32_t at = 0;
  for (const TTrackList& file : files) {
    for (const TTrackImageData& track : file) {
      const int32_t zero = track.HasIndexZero ? track.Indexes[0].Length : 0;
      const int first = track.HasIndexZero ? 1 : 0;
      const int32_t start = at + track.Pregap + zero;
      std::string line = std::to_string(track.TrackNumber) + " " + modes.at(track.Mode);
      if (track.Pregap + zero > 0) line += " pregap " + std::to_string(track.Pregap + zero);
      line += " start " + std::to_string(start);
      for (int i = first + 1; i < track.IndexCount; ++i) {
        line += " index " + std::to_string(track.Indexes[i].Number) + " @" +
                std::to_string(start + track.Indexes[i].Position - track.Indexes[first].Position);
      }
      at += track.Pregap + track.SizeInSectors + track.Postgap;
      disc.push_back(line + " end " + std::to_string(at));
    }
  }
  return disc;
}

// The frame count in the brackets of a cdrdao time, "00:32:00(  2400)".
std::string FramesOf(const std::string& line) {
  const size_t open = line.find('(');
  return std::to_string(std::stoi(line.substr(open + 1, line.find(')') - open - 1)));
}

struct ToolReading {
  std::vector<std::string> disc;
  std::vector<std::string> codes;
};

ToolReading CdrdaoReading(const std::string& toc) {
  ToolReading reading;
  std::istringstream in(toc);
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, match, std::regex("^CATALOG NUMBER: (\\d+)"))) {
      reading.codes.push_back("catalog " + match.str(1));
    } else if (std::regex_search(line, match, std::regex("^TRACK +(\\d+) +Mode (\\w+):"))) {
      reading.disc.push_back(match.str(1) + " " + match.str(2));
    } else if (std::regex_search(line, match, std::regex("^ +ISRC (.*)$"))) {
      const std::string isrc = std::regex_replace(match.str(1), std::regex(" "), "");
      reading.codes.push_back("isrc " + std::to_string(reading.disc.size()) + " " + isrc);
    } else if (std::regex_search(line, match, std::regex("^ +(PREGAP|START|END) "))) {
      std::string word = match.str(1);
      for (char& c : word) c = static_cast<char>(std::tolower(c));
      reading.disc.back() += " " + word + " " + FramesOf(line);
    } else if (std::regex_search(line, match, std::regex("^ +INDEX +(\\d+) "))) {
      reading.disc.back() += " index " + match.str(1) + " @" + FramesOf(line);
    }
  }
  return reading;
}

ToolReading CdInfoReading(const std::string& info) {
  ToolReading reading;
  std::istringstream in(info);
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, match,
                          std::regex("^ *(\\d+): \\d\\d:\\d\\d:\\d\\d +(\\d+) (\\w+)"))) {
      reading.disc.push_back(match.str(1) + " " + match.str(3) + " " +
                             std::to_string(std::stoi(match.str(2))));
    } else if (std::regex_search(line, match,
                                 std::regex("^Media Catalog Number \\(MCN\\): (\\d+)"))) {
      reading.codes.push_back("catalog " + match.str(1));
    }
  }
  return reading;
}

// cd-info reads one file, the BIN named like the sheet, without laying out generated gaps:
// each INDEX 01 where the file holds it, the lead-out at the file's end.
std::vector<std::string> ImageOfTracks(const TTrackList& file, int32_t frames) {
  const std::map<TrackMode, std::string> types = {
      {TrackMode::kAudio, "audio"}, {TrackMode::kMode1, "data"}, {TrackMode::kMode2, "XA"}};
  std::vector<std::string> image;
  for (const TTrackImageData& track : file) {
    const TTrackIndex& start = track.Indexes[track.HasIndexZero ? 1 : 0];
    image.push_back(std::to_string(track.TrackNumber) + " " + types.at(track.Mode) + " " +
                    std::to_string(start.Position));
  }
  image.push_back("170 leadout " + std::to_string(frames));
  return image;
}

std::vector<std::string> WrittenCodes(const CueDocument& document) {
  std::vector<std::string> codes;
  if (!document.catalog.empty()) codes.push_back("catalog " + document.catalog);
  for (const CueFile& file : document.files) {
    for (const CueTrack& track : file.tracks) {
      if (!track.isrc.empty()) {
        codes.push_back("isrc " + std::to_string(track.number) + " " + track.isrc);
      }
    }
  }
  return codes;
}

class CueRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(CueRoundTrip, OurImportCdrdaoAndCdInfoReadWhatWasWritten) {
  const RoundTripCase& c = GetParam();
  test::TempDir dir;
  // Sparse files: only their lengths are read.
  for (size_t i = 0; i < c.document.files.size(); ++i) {
    test::WriteFile(dir / c.document.files[i].name, {});
    fs::resize_file(dir / c.document.files[i].name,
                    static_cast<uintmax_t>(c.fileFrames[i]) * kFrame);
  }
  const std::string text = CueSheetText(c.document);
  test::WriteFile(dir / "disc.cue", std::vector<uint8_t>(text.begin(), text.end()));

  const CueSheetImport imported = ReadCueSheet(dir / "disc.cue", {});
  ASSERT_FALSE(imported.Failed()) << imported.error << "\n" << text;
  EXPECT_FALSE(imported.missing) << "every image is there: " << text;
  const std::vector<TTrackList>& files = imported.lists;
  EXPECT_EQ(ReadTracks(files), WrittenTracks(c.document)) << text;

  if (!Installed("cdrdao") || !Installed("cd-info")) {
    GTEST_SKIP() << "cdrdao or libcdio-utils is not installed";
  }
  // cdrdao opens the files a sheet names from where it runs: the sheet's folder.
  const auto toc = Capture("cd " + ShellQuoted(dir / "") + " && cdrdao show-toc disc.cue 2>&1");
  ASSERT_TRUE(toc) << text;
  const ToolReading cdrdao = CdrdaoReading(*toc);
  EXPECT_EQ(cdrdao.disc, DiscOfTracks(files)) << *toc;
  EXPECT_EQ(cdrdao.codes, WrittenCodes(c.document)) << *toc;

  // libcdio takes one file, without POSTGAP lines and without the ISRCs in its listing.
  if (files.size() != 1) return;
  const auto info = Capture("cd-info --no-device-info --no-header --cue-file " +
                            ShellQuoted(dir / "disc.cue") + " 2>&1");
  ASSERT_TRUE(info) << text;
  const ToolReading cdInfo = CdInfoReading(*info);
  EXPECT_EQ(cdInfo.disc, ImageOfTracks(files[0], c.fileFrames[0])) << *info;
  const std::vector<std::string> catalog =
      c.document.catalog.empty() ? std::vector<std::string>{}
                                 : std::vector<std::string>{"catalog " + c.document.catalog};
  EXPECT_EQ(cdInfo.codes, catalog) << *info;
}

std::vector<RoundTripCase> RoundTripCases() {
  constexpr CueTrackType kAudio = CueTrackType::kAudio;
  std::vector<RoundTripCase> cases;
  {
    // Pauses as INDEX 00 in the file and as a PREGAP the file does not hold, an INDEX 02 in the
    // first track, the disc's catalogue number and ISRCs. (cdrdao 1.2.4 counts an INDEX 02 of a
    // track that does not open its file from the wrong place, so it stands in the first.)
    CueTrack first = Track(1, kAudio, {{1, 0}, {2, 75}});
    first.isrc = "USABC1234567";
    CueTrack third = Track(3, kAudio, {{1, 600}});
    third.pregap = 150;
    third.isrc = "GBXYZ9900001";
    cases.push_back(
        {"AudioWithPauses",
         Document({{"disc.bin", {first, Track(2, kAudio, {{0, 300}, {1, 450}}), third}}},
                  "0123456789012"),
         {900}});
  }
  cases.push_back({"MixedMode",
                   Document({{"disc.bin",
                              {Track(1, CueTrackType::kMode1Raw, {{1, 0}}),
                               Track(2, kAudio, {{0, 300}, {1, 450}}),
                               Track(3, kAudio, {{0, 700}, {1, 775}})}}}),
                   {1000}});
  // Audio before track 1's INDEX 01, which a disc copy keeps as its INDEX 00.
  cases.push_back({"HiddenFirstPregap",
                   Document({{"disc.bin",
                              {Track(1, kAudio, {{0, 0}, {1, 2400}}),
                               Track(2, CueTrackType::kMode2Raw, {{1, 3750}})}}}),
                   {4500}});
  {
    CueTrack data = Track(1, CueTrackType::kMode2Raw, {{1, 0}});
    data.postgap = 150;
    cases.push_back({"SeveralFiles",
                     Document({{"data.bin", {data}},
                               {"track 2.bin", {Track(2, kAudio, {{0, 0}, {1, 150}})}},
                               {"track3.bin", {Track(3, kAudio, {{1, 0}, {2, 100}, {3, 130}})}}}),
                     {600, 400, 300}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Documents, CueRoundTrip, testing::ValuesIn(RoundTripCases()),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace kl
