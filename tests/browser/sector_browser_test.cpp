// The sector browser's state: enabling rules, autodetection, the sector edit, a file that is
// not there, and the disc track browser over the emulated drive.
#include <gtest/gtest.h>

#include "browser/browser_texts.h"
#include "browser/enabling_rules.h"
#include "browser/file_sector_source.h"
#include "browser/sector_browser.h"
#include "browser/sector_detection.h"
#include "browser/track_browser.h"
#include "browser_test_support.h"
#include "support/cli_run.h"
#include "support/fake_clock.h"
#include "support/scripted_ui_services.h"
#include "vdrive/disc_image.h"
#include "vdrive/emulated_adapter.h"

namespace kl {
namespace {

// Enabled and ticked as one letter per box (sync, header, subheader, EDC/ECC, sub Q):
// 'T' enabled and ticked, 'e' enabled and unticked, '-' disabled (and so unticked).
std::string Boxes(const DisplayState& state) {
  const auto box = [](bool enabled, bool checked) { return enabled ? (checked ? 'T' : 'e') : '-'; };
  return {
      box(state.enabled.sync, state.checked.sync), box(state.enabled.header, state.checked.header),
      box(state.enabled.subHeader, state.checked.subHeader),
      box(state.enabled.edcEcc, state.checked.edcEcc), box(state.enabled.subQ, state.checked.subQ)};
}

TEST(EnablingRules, Table) {
  DisplayState fresh;
  fresh.checked.subQ = true;
  // Audio at 2448 leaves sub Q as the one enabled box, so this state has lost its four other
  // ticks. The rows that start from it show what a later change of size or mode brings back.
  const DisplayState afterAudio = ApplyEnablingRules(fresh, 2448, BrowserMode::kAudio);
  struct Case {
    const DisplayState& start;
    int size;
    BrowserMode mode;
    std::string boxes;
  };
  // At 2048 the sync, header and EDC/ECC boxes keep the state they came with: M1 from `fresh`
  // gives "TT-T-", while M2F1 from `afterAudio` gives "--e--", where the subheader box alone comes
  // back.
  const Case cases[] = {
      {fresh, 2448, BrowserMode::kAudio, "----T"},
      {fresh, 2352, BrowserMode::kAudio, "-----"},
      {fresh, 2368, BrowserMode::kM1, "TT-TT"},
      {fresh, 2352, BrowserMode::kM2F1, "TTTT-"},
      {fresh, 2336, BrowserMode::kM2F2, "TTTT-"},
      // Boxes the Audio mode disabled come back enabled, but unticked.
      {afterAudio, 2352, BrowserMode::kM1, "ee-e-"},
      {afterAudio, 2448, BrowserMode::kM2, "eeeeT"},
      // Below 2352 sync and header, at 2048 the EDC/ECC box too, stay as they were.
      {afterAudio, 2336, BrowserMode::kM2F1, "--ee-"},
      {afterAudio, 2048, BrowserMode::kM2F1, "--e--"},
      {fresh, 2048, BrowserMode::kM1, "TT-T-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Boxes(ApplyEnablingRules(c.start, c.size, c.mode)), c.boxes)
        << c.size << " " << BrowserModeText(c.mode);
  }
}

SectorBuffer Buffer(const std::vector<uint8_t>& bytes, size_t at = 0) {
  // Zero-filled first, so what `bytes` does not cover reads as 0. `at` plus the length of `bytes`
  // must fit in the buffer; the copy does not check it.
  SectorBuffer buffer{};
  std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<ptrdiff_t>(at));
  return buffer;
}

TEST(Autodetection, Table) {
  std::vector<uint8_t> userData(kMode2SectorSize, 0x11);
  std::vector<uint8_t> form1(kRawSectorSize);
  std::vector<uint8_t> form2(kRawSectorSize);
  // Byte 2 of the subheader and its copy at byte 6 hold the form bit 0x20. The fill 0x11 has it
  // clear, which suits Form 1; the next line sets it in both copies for Form 2.
  EncodeMode2Form1Sector(userData.data(), 20, form1.data());
  userData[2] = userData[6] = 0x20;
  EncodeMode2Form2Sector(userData.data(), 20, form2.data());
  std::vector<uint8_t> scrambledForm2 = form2;
  ScrambleSector(scrambledForm2.data());
  std::vector<uint8_t> modeZero = test::Mode1Sector(0);
  // Byte 15 of a raw sector is the mode, after 12 sync bytes and the 3-byte address. Overwriting
  // it leaves the sync intact, so these sectors look like data until the mode is read.
  modeZero[15] = 0;
  std::vector<uint8_t> unknownMode = test::Mode1Sector(0);
  unknownMode[15] = 7;
  std::vector<uint8_t> cookedForm2(kMode2SectorSize, 0);
  cookedForm2[2] = 0x20;
  struct Case {
    const char* name;
    SectorBuffer buffer;
    int size;
    DetectedSector detected;
  };
  // The size matters as much as the bytes: the same all-zero buffer is Form 1 at 2336, where a
  // subheader is expected at position 16, and Mode 1 at 2048, which has none. The flag in the
  // expected result tells whether the sector was found scrambled.
  const Case cases[] = {
      {"mode 1", Buffer(test::Mode1Sector(5)), 2352, {BrowserMode::kM1, false}},
      {"form 1", Buffer(form1), 2448, {BrowserMode::kM2F1, false}},
      {"form 2", Buffer(form2), 2352, {BrowserMode::kM2F2, false}},
      {"scrambled form 2", Buffer(scrambledForm2), 2352, {BrowserMode::kM2F2, true}},
      {"audio", Buffer(test::AudioSector()), 2352, {BrowserMode::kAudio, false}},
      // A sync with no data mode either way is audio.
      {"mode 0", Buffer(modeZero), 2352, {BrowserMode::kAudio, false}},
      {"mode 7", Buffer(unknownMode), 2368, {BrowserMode::kAudio, false}},
      {"cooked form 2", Buffer(cookedForm2, 16), 2336, {BrowserMode::kM2F2, false}},
      {"cooked form 1", Buffer({}, 16), 2336, {BrowserMode::kM2F1, false}},
      {"iso", Buffer({}, 16), 2048, {BrowserMode::kM1, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(AutodetectSector(c.buffer, c.size), c.detected) << c.name;
}

TEST(SectorBrowser, SectorEditRefusesWhatIsNoSectorNumber) {
  test::TempDir dir;
  test::WriteFile(dir / "track.bin", test::Concat({test::Mode1Sector(0), test::Mode1Sector(1)}));
  FileSectorSource source(dir / "track.bin", 0);
  SectorBrowser browser(source, kRawSectorSize);
  browser.SectorChange();
  // An empty result means the text was accepted. Moving to sector 1 first gives the refusals a
  // position other than the initial one to preserve.
  ASSERT_FALSE(browser.Refresh("1").has_value());
  const std::string dump = browser.Dump();
  // " 1" and "1.5" would also land on sector 1 if a lenient parser took them, so for these the
  // returned message is the telling check. "2147483648" is one more than a signed 32-bit number
  // holds.
  for (const std::string text : {"", "abc", "-1", " 1", "1.5", "2147483648"}) {
    EXPECT_EQ(browser.Refresh(text), NotASectorNumber(text)) << text;
    EXPECT_EQ(browser.Sector(), 1);
  }
  EXPECT_EQ(browser.Dump(), dump);
  browser.Dec();
  browser.Dec();
  EXPECT_EQ(browser.Sector(), 0);
  EXPECT_EQ(browser.FilePosition(), 0);
}

TEST(SectorBrowser, ScrambleBoxFollowsEachDetectedSector) {
  test::TempDir dir;
  std::vector<uint8_t> scrambled = test::Mode1Sector(0);
  ScrambleSector(scrambled.data());
  test::WriteFile(dir / "track.bin", test::Concat({scrambled, test::Mode1Sector(1)}));
  FileSectorSource source(dir / "track.bin", 0);
  SectorBrowser browser(source, kRawSectorSize);
  browser.SectorChange();
  EXPECT_TRUE(browser.Display().checked.scramble);
  browser.Inc();
  EXPECT_FALSE(browser.Display().checked.scramble);
  // The 150-frame offset plus LBA 1 is frame 151, so the header reads 00:02:01 followed by mode 1,
  // which shows that the plain sector was left as it is.
  EXPECT_NE(browser.Dump().find("(0012)  00 02 01 01 "), std::string::npos);
  // Without autodetection the user's choices stand: a clean sector scrambled on request.
  browser.SetAutodetect(false);
  DisplayOptions scramble;
  scramble.scramble = true;
  browser.SetOptions(scramble);
  EXPECT_EQ(browser.Dump().find("(0012)  00 02 01 01 "), std::string::npos);
  browser.ChangeMode(BrowserMode::kM2);
  EXPECT_EQ(browser.Mode(), BrowserMode::kM2);
}

TEST(SectorBrowser, MissingFileGivesTheFileErrorAndNoDump) {
  test::TempDir dir;
  FileSectorSource source(dir / "gone.bin", 0);
  SectorBrowser browser(source, kRawSectorSize);
  // Building the source for a path that does not exist reports nothing here; the failure shows
  // after the read, in Error() with the path and the system's reason.
  browser.SectorChange();
  EXPECT_EQ(browser.Dump(), "");
  EXPECT_EQ(browser.Error(), "Error - Unable to open " + (dir / "gone.bin") +
                                 " for reading: No such file or directory");
}

TEST(TrackBrowser, ListTextsAndChangeTrackOverTheEmulatedDrive) {
  // The index counts from 0 and the text from 1, padded to two digits.
  EXPECT_EQ(TrackBrowserEntryText(0, {"Mode1", 0}), "Track 01: Mode1 0");
  EXPECT_EQ(TrackBrowserEntryText(11, {"Audio", 15000}), "Track 12: Audio 15000");

  test::TempDir dir;
  std::vector<uint8_t> iso(40 * kMode1UserSize);
  // Each byte holds its sector's number, which fits as there are 40 sectors, so a dump shows which
  // one was read: 30 appears as 1E.
  for (size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<uint8_t>(i / kMode1UserSize);
  test::WriteFile(dir / "data.iso", iso);
  ScriptedUiServices ui;
  vdrive::PressResult pressed;
  std::string error;
  ASSERT_FALSE(vdrive::PressImage(dir / "disc", dir / "data.iso", ui, pressed, error)) << error;
  std::unique_ptr<ScsiTransport> drive = MakeEmulatedAdapter({dir / "disc"}, &error);
  ASSERT_TRUE(drive) << error;
  FakeClock clock;
  TrackBrowser browser({*drive, clock}, ui, 0, 0, {{"Mode1", 0}, {"Mode1", 30}});
  EXPECT_EQ(browser.EntryTexts(),
            (std::vector<std::string>{"Track 01: Mode1 0", "Track 02: Mode1 30"}));
  browser.Show();
  EXPECT_EQ(browser.Browser().Sector(), 0);
  EXPECT_EQ(browser.Browser().Error(), "");
  EXPECT_FALSE(browser.Browser().FilePosition().has_value());
  browser.ChangeTrack(1);
  // `shown` and `browser2` below name the same browser, so what is set through one is read through
  // the other.
  const SectorBrowser& shown = browser.Browser();
  EXPECT_EQ(shown.Sector(), 30);
  EXPECT_EQ(shown.Mode(), BrowserMode::kM1);
  // The block's own header (00:02:30) and data, and the Q the drive recorded for it.
  EXPECT_NE(shown.Dump().find("(0012)  00 02 30 01 "), std::string::npos) << shown.Dump();
  EXPECT_NE(shown.Dump().find("(0016)  1E 1E 1E "), std::string::npos);
  SectorBrowser& browser2 = browser.Browser();
  DisplayOptions subQ;
  subQ.subQ = true;
  browser2.SetOptions(subQ);
  // The recorded Q still says track 01 although the entry is Track 02, since it describes the disc
  // and not the list given to the browser. The 34 characters stop before the CRC.
  EXPECT_EQ(test::Lines(shown.Dump())[1].substr(0, 34), "41 01 01 [00 00 30] 00 [00 02 30] ");
  // Past the disc the drive's refusal is shown instead of a dump.
  ASSERT_FALSE(browser2.Refresh("5000").has_value());
  EXPECT_EQ(shown.Dump(), "");
  EXPECT_NE(shown.Error().find("Error - Unable to read LBA 5000: 05/21/00"), std::string::npos)
      << shown.Error();

  // Opened at a row (the Explorer's double click): that row's start, that entry selected; a
  // row past the list opens at the first.
  TrackBrowser atRow({*drive, clock}, ui, 0, 0, {{"Mode1", 0}, {"Mode1", 30}}, 1);
  EXPECT_EQ(atRow.Browser().Sector(), 30);
  EXPECT_EQ(atRow.SelectedEntry(), 1u);
  // A start of 12 tells the fallback to the first entry from a plain default of sector 0.
  TrackBrowser pastList({*drive, clock}, ui, 0, 0, {{"Mode1", 12}}, 3);
  EXPECT_EQ(pastList.Browser().Sector(), 12);
  EXPECT_EQ(pastList.SelectedEntry(), 0u);
}

}  // namespace
}  // namespace kl
