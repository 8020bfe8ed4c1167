// The virtual disc as users change it: while a drive of the program holds the folder, a change
// goes through its tray (a locked tray refuses it and leaves the disc), and what is in the drive
// is told in words.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "scsi/mmc_commands.h"
#include "support/fake_clock.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "vdrive/disc_folder.h"
#include "vdrive/disc_state.h"
#include "vdrive/emulated_adapter.h"
#include "vdrive/virtual_disc.h"
#include "vdrive/virtual_disc_texts.h"
#include "vdrive_support.h"

namespace kl {
namespace {

// A one-track ISO image of `sectors` 2048-byte sectors.
std::string WriteIso(const test::TempDir& dir, int sectors) {
  std::vector<uint8_t> iso(static_cast<size_t>(sectors) * 2048, 0x5A);
  test::WriteFile(dir / "a.iso", iso);
  return dir / "a.iso";
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

TEST(VirtualDisc, ContentsTellWhatIsInTheDrive) {
  test::TempDir dir;
  ScriptedUiServices ui;
  const std::string iso = WriteIso(dir, 400);
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> prepare;
    std::string contents;
  } cases[] = {
      {"no folder yet", [](const auto&) {}, std::string(kNoDiscYetText)},
      {"a blank 74-minute disc",
       [](const auto& folder) { ASSERT_FALSE(VirtualDisc(folder).Blank(74).failed); },
       "Blank CD-R of 74 minutes."},
      {"a pressed ISO",
       [&](const auto& folder) { ASSERT_FALSE(VirtualDisc(folder).Insert(iso, ui).failed); },
       "Pressed CD: 1 track in 1 session.\nSize: 400 sectors (00:05, 0.9 MB).\n"
       "Track 1 (session 1): data, Mode 1, 400 sectors from 00:02."},
      {"an appendable recording",
       [](const auto& folder) {
         std::filesystem::create_directories(folder);
         WriteText(folder / "disc.txt",
                   "kestralune-virtual-disc 1\nmedium cd-rw\n"
                   "session number=1 lead-out=10002 format=00 multi=3\n"
                   "track number=1 session=1 control=0 data=audio first=-150 start=0 "
                   "end=10002 head=0 tail=2 tao=1\n");
       },
       "CD-RW, recorded: 1 track in 1 session, more sessions can be added.\n"
       "Size: 10002 sectors (02:13, 22.4 MB) of 80 minutes.\n"
       "Track 1 (session 1): audio, 10002 sectors from 00:02."},
      {"a spoilt disc",
       [](const auto& folder) {
         std::filesystem::create_directories(folder);
         WriteText(folder / "disc.txt", "kestralune-virtual-disc 1\nmedium cd-r\nspoilt\n");
       },
       std::string(kSpoiltDiscText)},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path folder = dir.Path() / std::to_string(n++);
    c.prepare(folder);
    EXPECT_EQ(VirtualDisc(folder).Contents(), c.contents);
  }
  const std::filesystem::path damaged = dir.Path() / "damaged";
  std::filesystem::create_directories(damaged);
  WriteText(damaged / "disc.txt", "not a disc\n");
  EXPECT_NE(VirtualDisc(damaged).Contents().find(damaged.string()), std::string::npos);
}

// The drive keeps its folder while the tray is closed: the disc can only be changed through
// the tray, which opens for the change and closes after it, and the drive then has the new disc.
TEST(VirtualDisc, ChangesGoThroughTheTrayOfTheDriveThatHoldsTheFolder) {
  test::TempDir dir;
  const std::filesystem::path folder = dir.Path() / "drive";
  std::string error;
  std::unique_ptr<EmulatedAdapter> adapter = EmulatedAdapter::Open({folder}, error);
  ASSERT_TRUE(adapter) << error;
  FakeClock clock;
  const ScsiContext scsi{*adapter, clock};

  // Without the tray, the folder is the drive's.
  const VirtualDiscOutcome refused = VirtualDisc(folder).Blank(74);
  EXPECT_TRUE(refused.failed);
  EXPECT_EQ(refused.text, vdrive::FolderInUseText(folder));

  VirtualDisc disc(folder, DriveTray{scsi, 0, 0});
  const VirtualDiscOutcome blanked = disc.Blank(74);
  ASSERT_FALSE(blanked.failed) << blanked.text;
  EXPECT_EQ(blanked.text, BlankedText(folder.string(), 74));
  ASSERT_TRUE(adapter->Drive(0).Disc());
  EXPECT_EQ(adapter->Drive(0).Disc()->atipLeadOut, vdrive::kAtipLeadOut74);

  ScriptedUiServices ui;
  const VirtualDiscOutcome pressed = disc.Insert(WriteIso(dir, 300), ui);
  ASSERT_FALSE(pressed.failed) << pressed.text;
  ASSERT_TRUE(adapter->Drive(0).Disc());
  EXPECT_EQ(adapter->Drive(0).Disc()->medium, vdrive::Medium::kPressed);
  const VirtualDiscOutcome exported = disc.Export(dir / "out.cue");
  ASSERT_FALSE(exported.failed) << exported.text;
  EXPECT_EQ(std::filesystem::file_size(dir / "out.bin"), 300u * 2352u);
  EXPECT_TRUE(adapter->Drive(0).Disc());

  // A host that locked the tray (as a recording does) keeps the disc in.
  std::vector<uint8_t> none;
  ASSERT_TRUE(test::Execute(*adapter, {0x1E, 0, 0, 0, 1, 0}, DataDirection::kNone, none).Good());
  const VirtualDiscOutcome locked = disc.Blank(80);
  EXPECT_TRUE(locked.failed);
  EXPECT_TRUE(locked.text.starts_with("The virtual drive's tray did not open")) << locked.text;
  EXPECT_EQ(adapter->Drive(0).Disc()->medium, vdrive::Medium::kPressed);
}

}  // namespace
}  // namespace kl
