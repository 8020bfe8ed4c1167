// Something before track 1's INDEX 01 — a hidden track held in the file as INDEX 00, or a
// generated PREGAP — burned by every method and pressed by vdisc insert: the disc puts each track
// where cdrdao reads the same sheet, after the disc's own 150 sectors of silence, and the file's
// sectors land from there on. Track-at-once cannot record it and refuses before sending anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "formats/calculations.h"
#include "formats/subchannel.h"
#include "recording/disc_readback.h"
#include "support/cli_run.h"
#include "support/other_tools.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using test::Outcome;
using test::RunCommand;

constexpr int32_t kFileSectors = 7650;

struct Positions {
  std::vector<int32_t> starts;  // each track's INDEX 01
  int32_t leadOut = 0;
};

// Track starts and the lead-out as cdrdao reads a sheet; nothing when cdrdao cannot.
std::optional<Positions> CdrdaoPositions(const std::string& cue) {
  if (!test::Installed("cdrdao")) return std::nullopt;
  const std::optional<std::string> text =
      test::Capture("cdrdao show-toc " + test::ShellQuoted(cue) + " 2>/dev/null");
  if (!text) return std::nullopt;
  Positions found;
  const std::regex line(R"((START|END)\s+\d+:\d+:\d+\(\s*(\d+)\))");
  for (std::sregex_iterator it(text->begin(), text->end(), line), end; it != end; ++it) {
    const int32_t lba = std::stoi((*it)[2]);
    if ((*it)[1] == "START") {
      found.starts.push_back(lba);
    } else {
      found.leadOut = lba;
    }
  }
  if (found.starts.empty()) return std::nullopt;
  return found;
}

// Track starts from `toc --method toc --address lba`, and the disc size as the lead-out.
Positions TocPositions(const Outcome& toc) {
  Positions found;
  for (const std::string& row : test::Lines(toc.out)) {
    std::smatch m;
    if (std::regex_match(row, m, std::regex(R"(\d+\t\d+\t\w+\t[^\t]*\t(\d+)\t.*)"))) {
      found.starts.push_back(std::stoi(m[1]));
    } else if (std::regex_match(row, m, std::regex(R"(Disc Size: (\d+) \(Sectors\))"))) {
      found.leadOut = std::stoi(m[1]);
    }
  }
  return found;
}

uint8_t Sample(size_t sector, size_t byte) {
  return static_cast<uint8_t>(sector * 7 + byte * 13 + (sector >> 8));
}

struct Sheet {
  const char* name;
  const char* firstTrack;  // the lines of TRACK 01
  int32_t fileStart;       // where the file's first sector lies on the disc
  Positions expected;      // cdrdao's reading, for when it is not installed
};

const Sheet kSheets[] = {
    {"hidden", "    INDEX 00 00:00:00\n    INDEX 01 00:32:00\n", 0, {{2400, 4650}, 7650}},
    {"pregap", "    PREGAP 00:00:32\n    INDEX 01 00:00:00\n", 32, {{32, 4682}, 7682}},
};

class FirstPregapCli : public ::testing::Test {
 protected:
  void SetUp() override {
    file_.resize(static_cast<size_t>(kFileSectors) * 2352);
    for (size_t i = 0; i < file_.size(); ++i) file_[i] = Sample(i / 2352, i % 2352);
    test::WriteFile(dir_ / "a.bin", file_);
  }

  std::string WriteSheet(const Sheet& sheet) {
    const std::string text = std::string("FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n") +
                             sheet.firstTrack + "  TRACK 02 AUDIO\n    INDEX 01 01:02:00\n";
    const std::string cue = dir_ / (std::string(sheet.name) + ".cue");
    test::WriteFile(cue, std::vector<uint8_t>(text.begin(), text.end()));
    return cue;
  }

  Positions Toc(const std::string& disc) {
    const Outcome toc = RunCommand({"--virtual-drive", disc, "toc", "--drive", "00:00", "--method",
                                    "toc", "--address", "lba"});
    EXPECT_EQ(toc.status, kExitOk) << toc.err;
    return TocPositions(toc);
  }

  // The disc exported: the file's sectors from fileStart on, silence before them, and over
  // everything before track 1's INDEX 01 from LBA 0 the pause's P and a Q of INDEX 00 counting
  // down to it.
  void CheckSectors(const std::string& disc, const std::string& what, int32_t fileStart,
                    int32_t firstStart) {
    const std::string cue = dir_ / (what + "-export.cue");
    const Outcome exported = RunCommand({"vdisc", "export", disc, cue});
    ASSERT_EQ(exported.status, kExitOk) << exported.err;
    const std::vector<uint8_t> bin = test::ReadFile(dir_ / (what + "-export.bin"));
    const std::vector<uint8_t> sub = test::ReadFile(dir_ / (what + "-export.sub"));
    const size_t at = static_cast<size_t>(fileStart) * 2352;
    ASSERT_GE(bin.size(), at + file_.size());
    EXPECT_TRUE(std::all_of(bin.begin(), bin.begin() + static_cast<ptrdiff_t>(at),
                            [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(std::memcmp(bin.data() + at, file_.data(), file_.size()), 0)
        << "the file's sectors are not at LBA " << fileStart;
    ASSERT_GE(sub.size(), static_cast<size_t>(firstStart) * 96);
    int wrong = 0;
    for (int32_t lba = 0; lba < firstStart; ++lba) {
      std::array<uint8_t, 12> q{};
      SubQFromPw(sub.data() + static_cast<size_t>(lba) * 96, q.data());
      const Msf relative = FramesToBcdMsf(firstStart - 1 - lba);
      const bool pause = (sub[static_cast<size_t>(lba) * 96] & 0x80) != 0;
      if (q[1] != 0x01 || q[2] != 0x00 || q[3] != relative.m || q[4] != relative.s ||
          q[5] != relative.f || !pause) {
        ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "blocks before track 1's INDEX 01 without its INDEX 00 time and P";
    // The export reads back to the same places.
    const std::string again = dir_ / (what + "-again");
    ASSERT_EQ(RunCommand({"vdisc", "insert", again, cue}).status, kExitOk);
    const Positions copy = Toc(again);
    EXPECT_EQ(copy.starts, Toc(disc).starts);
    EXPECT_EQ(copy.leadOut, Toc(disc).leadOut);
  }

  test::TempDir dir_;
  std::vector<uint8_t> file_;
};

TEST_F(FirstPregapCli, EveryMethodPutsTheTracksWhereCdrdaoDoes) {
  for (const Sheet& sheet : kSheets) {
    const std::string cue = WriteSheet(sheet);
    const std::optional<Positions> cdrdao = CdrdaoPositions(cue);
    if (cdrdao) {
      EXPECT_EQ(cdrdao->starts, sheet.expected.starts) << sheet.name;
      EXPECT_EQ(cdrdao->leadOut, sheet.expected.leadOut) << sheet.name;
    }
    const Positions& want = cdrdao ? *cdrdao : sheet.expected;
    for (const char* method : {"insert", "dao", "sao", "tao"}) {
      const std::string what = std::string(sheet.name) + "-" + method;
      SCOPED_TRACE(what);
      const std::string disc = dir_ / what;
      Outcome done;
      if (std::string(method) == "insert") {
        done = RunCommand({"vdisc", "insert", disc, cue});
      } else {
        ASSERT_EQ(RunCommand({"vdisc", "blank", disc}).status, kExitOk);
        done = RunCommand(
            {"--virtual-drive", disc, "burn", cue, "--drive", "00:00", "--method", method});
      }
      if (std::string(method) == "tao") {
        // The recorder would start track 1 at LBA 0: refused, and the disc is still blank.
        EXPECT_EQ(done.status, kExitFailed) << done.out;
        EXPECT_NE(done.err.find("track-at-once: track 1 "), std::string::npos) << done.err;
        EXPECT_NE(RunCommand({"vdisc", "export", disc, dir_ / (what + ".cue")}).status, kExitOk);
        continue;
      }
      ASSERT_EQ(done.status, kExitOk) << done.out << done.err;
      const Positions toc = Toc(disc);
      EXPECT_EQ(toc.starts, want.starts);
      EXPECT_EQ(toc.leadOut, want.leadOut);
      CheckSectors(disc, what, sheet.fileStart, want.starts.front());
    }
  }
}

}  // namespace
}  // namespace kl
