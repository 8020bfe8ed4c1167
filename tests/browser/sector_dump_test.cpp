// The worked cases of the sector browser, each through an image file as the layout's browser
// reads it, with the dumps kept as golden text.
#include <gtest/gtest.h>

#include <cstdio>

#include "browser/browser_texts.h"
#include "browser/file_sector_source.h"
#include "browser/sector_browser.h"
#include "browser/sector_dump.h"
#include "browser_test_support.h"
#include "support/cli_run.h"
#include "vdrive/sector_build.h"

namespace kl {
namespace {

using test::Lines;

// Copies of what the browser held, since Show's browser, source and temporary folder are gone when
// it returns.
struct ShownSector {
  std::string dump;
  BrowserMode mode;
  bool scrambled;
};

// One sector of a file, shown as the window first shows it (autodetection on).
ShownSector Show(const std::vector<uint8_t>& image, int size, int32_t sector = 0,
                 DisplayOptions options = {}) {
  test::TempDir dir;
  test::WriteFile(dir / "track.bin", image);
  FileSectorSource source(dir / "track.bin", 0);
  SectorBrowser browser(source, size, sector);
  // The options go in before the state is read back, so detection has the last word on the
  // scramble box: a tick passed in can come back cleared, as for audio.
  browser.SetOptions(options);
  EXPECT_EQ(browser.Error(), "");
  return {browser.Dump(), browser.Mode(), browser.Display().checked.scramble};
}

TEST(SectorDump, RawMode1ShowsItsSixBlocks) {
  const ShownSector shown = Show(test::Mode1Sector(16), kRawSectorSize);
  EXPECT_EQ(shown.mode, BrowserMode::kM1);
  // With KL_UPDATE_GOLDEN set the dump is compared with the file just written from it, so the
  // checks below are what still tests the layout then.
  EXPECT_EQ(shown.dump, test::Golden("mode1_2352.txt", shown.dump));
  std::vector<std::string> titles;
  const std::vector<std::string> lines = Lines(shown.dump);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 0 || lines[i - 1].empty()) titles.push_back(lines[i]);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Sync", "Header", "Data", "EDC", "Zero", "ECC"}));
  // The header of LBA 16 is 00:02:16 in BCD, mode 1; the data starts at its raw position.
  EXPECT_EQ(lines[4], "(0012)  00 02 16 01 ");
  // The pattern is i * 7 + 3: 3, 10 and 17, thus 03 0A 11.
  EXPECT_EQ(lines[7].substr(0, 17), "(0016)  03 0A 11 ");
}

TEST(SectorDump, ScrambledSectorIsDetectedAndShownDescrambled) {
  std::vector<uint8_t> sector = test::Mode1Sector(16);
  ScrambleSector(sector.data());
  const ShownSector shown = Show(sector, kRawSectorSize);
  EXPECT_EQ(shown.mode, BrowserMode::kM1);
  EXPECT_TRUE(shown.scrambled);
  EXPECT_EQ(shown.dump, Show(test::Mode1Sector(16), kRawSectorSize).dump);
}

TEST(SectorDump, AudioSectorIsOneBlockOf91Lines) {
  DisplayOptions scrambleTicked;
  scrambleTicked.scramble = true;
  const ShownSector shown = Show(test::AudioSector(), kRawSectorSize, 0, scrambleTicked);
  EXPECT_EQ(shown.mode, BrowserMode::kAudio);
  EXPECT_FALSE(shown.scrambled);
  EXPECT_EQ(shown.dump, test::Golden("audio_2352.txt", shown.dump));
  const std::vector<std::string> lines = Lines(shown.dump);
  // At 26 bytes a line, 2352 bytes take 90 full lines and one of 12. lines[0] is the title, so
  // lines[90] starts at 89 * 26 = 2314 and lines[91] at 2340.
  ASSERT_EQ(lines.size(), 1u + 91u + 1u);
  EXPECT_EQ(lines.front(), kAudioTitle);
  EXPECT_EQ(lines[90].substr(0, 8), "(2314)  ");
  EXPECT_EQ(lines[90].size(), 8u + 26u * 3u);
  EXPECT_EQ(lines[91].substr(0, 8), "(2340)  ");
  EXPECT_EQ(lines[91].size(), 8u + 12u * 3u);
  EXPECT_EQ(lines.back(), "");
}

TEST(SectorDump, SubQLineOfA2448ByteSector) {
  uint8_t q[12];
  vdrive::PositionQ(0x4, 1, 1, 16, 16, q);
  std::vector<uint8_t> sub(96);
  // The 12 Q bytes are spread one bit to a byte, which fills the 96 bytes; the browser has to
  // gather them again.
  vdrive::InterleaveSubchannel(q, false, sub.data());
  DisplayOptions options;
  options.subQ = true;
  const ShownSector shown =
      Show(test::Concat({test::Mode1Sector(16), sub}), kRawWithSubSize, 0, options);
  EXPECT_EQ(shown.dump, test::Golden("mode1_2448_subq.txt", shown.dump));
  const std::vector<std::string> lines = Lines(shown.dump);
  char crc[8];
  std::snprintf(crc, sizeof crc, "%02X %02X", q[10], q[11]);
  EXPECT_EQ(lines[0], "Sub Q Channel");
  EXPECT_EQ(lines[1],
            "41 01 01 [00 00 16] 00 [00 02 16] " + std::string(crc) + "  (from P-W Channel)");
  // The 96 subchannel bytes are shown 8 to a line, not 26, so they fill lines[2] to lines[13], the
  // last at 2352 + 11 * 8 = 2440.
  EXPECT_EQ(lines[2].substr(0, 8), "(2352)  ");
  EXPECT_EQ(lines[2].size(), 8u + 8u * 3u);
  EXPECT_EQ(lines[13].substr(0, 8), "(2440)  ");
  EXPECT_EQ(lines[14], "");
  EXPECT_EQ(lines[15], "Sync");
}

TEST(SectorDump, IncPastTheEndShowsZerosAtTheComputedPosition) {
  test::TempDir dir;
  test::WriteFile(dir / "track.bin",
                  test::Concat({std::vector<uint8_t>(100, 0xEE), test::Mode1Sector(0)}));
  // The sectors start after the 100 filler bytes, and the file ends at 2452, exactly where sector
  // 1 would begin, so Inc finds nothing to read.
  FileSectorSource source(dir / "track.bin", 100);
  SectorBrowser browser(source, kRawSectorSize, 0);
  browser.SectorChange();
  EXPECT_EQ(browser.Mode(), BrowserMode::kM1);
  browser.Inc();
  EXPECT_EQ(browser.SectorText(), "1");
  EXPECT_EQ(browser.FilePosition(), 100 + kRawSectorSize);
  EXPECT_EQ(browser.Error(), "");
  const std::vector<std::string> lines = Lines(browser.Dump());
  // An all-zero sector has no sync and is laid out as audio: title, 91 lines and the empty end.
  // The loop skips the first and last and looks past the 8-character position.
  ASSERT_EQ(lines.size(), 93u);
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find_first_not_of("0 ", 8), std::string::npos) << lines[i];
  }
}

TEST(SectorDump, CookedSectorsSitWhereARawSectorHoldsTheirFields) {
  // A 2048-byte sector shows its data from position 16; a Mode 2 sector its subheader at 16.
  std::vector<uint8_t> iso(kMode1UserSize, 0xA5);
  const ShownSector cooked = Show(iso, kMode1UserSize);
  EXPECT_EQ(cooked.mode, BrowserMode::kM1);
  std::vector<std::string> lines = Lines(cooked.dump);
  // 2048 bytes make 78 lines of 26 and one of 20, which starts at 16 + 78 * 26 = 2044.
  ASSERT_EQ(lines.size(), 1u + 79u + 1u);
  EXPECT_EQ(lines[0], "Data");
  EXPECT_EQ(lines[1].substr(0, 11), "(0016)  A5 ");
  std::string lastLine = "(2044)  ";
  for (int i = 0; i < 20; ++i) lastLine += "A5 ";
  EXPECT_EQ(lines[79], lastLine);

  std::vector<uint8_t> mode2(kMode2SectorSize, 0);
  mode2[2] = mode2[6] = 0x20;  // Form 2 in both subheader copies
  const ShownSector form2 = Show(mode2, kMode2SectorSize);
  EXPECT_EQ(form2.mode, BrowserMode::kM2F2);
  lines = Lines(form2.dump);
  EXPECT_EQ(lines[0], "SubHeader");
  EXPECT_EQ(lines[1], "(0016)  00 00 20 00 00 00 20 00 ");
  EXPECT_EQ(lines[3], "Data");
  // Indexing from the end avoids counting data lines. The EDC is the last 4 bytes of the 2336, at
  // 16 + 2332 = 2348.
  EXPECT_EQ(lines.end()[-3], "EDC");
  EXPECT_EQ(lines.end()[-2], "(2348)  00 00 00 00 ");
}

}  // namespace
}  // namespace kl
