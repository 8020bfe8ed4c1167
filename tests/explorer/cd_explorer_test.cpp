// The CD Explorer's logic on a disc in the emulated drive, driven as its window drives it: the
// boxes, the speed lines, and a disc listed in TOC mode from its later session, whose cue sheet
// must count its times from the first listed row so that they match the BIN.
#include "explorer/cd_explorer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <utility>
#include <vector>

#include "explorer/explorer_texts.h"
#include "formats/cue.h"
#include "platform/clock.h"
#include "platform/console_status_view.h"
#include "scsi/device_layer.h"
#include "scsi/scsi_texts.h"
#include "support/fake_clock.h"
#include "support/recording_status_view.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "vdrive/disc_image.h"
#include "vdrive/emulated_adapter.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A drive that refuses READ TOC's session information (5/24/00), as some older ones do.
class NoSessionInfo : public ScsiTransport {
 public:
  explicit NoSessionInfo(std::unique_ptr<ScsiTransport> drive) : drive_(std::move(drive)) {}
  int HostAdapterCount() override { return drive_->HostAdapterCount(); }
  std::vector<ScsiAddress> DeviceAddresses() override { return drive_->DeviceAddresses(); }
  void Execute(ScsiRequest& request) override {
    if (request.cdb[0] != 0x43 || (request.cdb[2] & 0x0F) != 1) {
      drive_->Execute(request);
      return;
    }
    request.status = kSrbStatusError;
    request.scsiStatus = 0x02;
    request.transferred = 0;
    request.sense = {};
    request.sense[0] = 0x70;
    request.sense[2] = 0x05;
    request.sense[7] = 10;
    request.sense[12] = 0x24;
  }

 private:
  std::unique_ptr<ScsiTransport> drive_;
};

// Three audio tracks of 500, 450 and 350 sectors, the second and third starting with a
// 150-sector pause, pressed into a disc folder.
struct AudioDisc {
  AudioDisc() {
    std::mt19937 random(7);
    std::vector<uint8_t> audio(1300 * 2352);
    for (uint8_t& byte : audio) byte = static_cast<uint8_t>(random());
    std::fill(audio.begin() + 500 * 2352, audio.begin() + 650 * 2352, 0);
    std::fill(audio.begin() + 950 * 2352, audio.begin() + 1100 * 2352, 0);
    test::WriteFile(dir / "audio.bin", audio);
    WriteText(dir / "audio.cue",
              "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    INDEX 00 00:06:50\n    INDEX 01 00:08:50\n"
              "  TRACK 03 AUDIO\n    INDEX 00 00:12:50\n    INDEX 01 00:14:50\n");
    std::string error;
    EXPECT_FALSE(vdrive::BlankDisc(folder, 80, error)) << error;
    vdrive::PressResult pressed;
    EXPECT_FALSE(vdrive::PressImage(folder, dir / "audio.cue", ui, pressed, error)) << error;
    image = audio;
  }

  // Replaces each line of the disc's description with its edit, as a disc written session by
  // session would describe it.
  void EditDisc(const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string text = ReadText(folder / "disc.txt");
    for (const auto& [from, to] : edits) {
      const size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    WriteText(folder / "disc.txt", text);
  }

  // Tracks 2 and 3 moved into a second session.
  void SplitSessions() {
    EditDisc({{"session number=1 lead-out=1300 format=00 multi=0",
               "session number=1 lead-out=500 format=00 multi=3\n"
               "session number=2 lead-out=1300 format=00 multi=0"},
              {"track number=2 session=1", "track number=2 session=2"},
              {"track number=3 session=1", "track number=3 session=2"}});
  }

  // Track 3 moved into a second session: track 2 ends the first.
  void SplitBeforeTrack3() {
    EditDisc({{"session number=1 lead-out=1300 format=00 multi=0",
               "session number=1 lead-out=950 format=00 multi=3\n"
               "session number=2 lead-out=1300 format=00 multi=0"},
              {"track number=3 session=1", "track number=3 session=2"}});
  }

  // The explorer on the folder's drive, once the folder holds its disc; its commands wait with
  // `waits` (the system clock unless given).
  void Open(bool sessionInfoFails = false, Clock* waits = nullptr) {
    std::string error;
    std::unique_ptr<ScsiTransport> transport = MakeEmulatedAdapter({folder}, &error);
    if (sessionInfoFails) {
      transport = std::make_unique<NoSessionInfo>(std::move(transport));
    }
    layer = std::make_unique<DeviceLayer>(std::move(transport), waits ? *waits : clock);
    ui.Show(layer->HostAdapterInquiry());
    ASSERT_EQ(layer->DriveList().size(), 1u);
    explorer = std::make_unique<TCDExplorer>(uiThread, status, ui, layer->Context());
    explorer->SetDrive(*layer->DriveList()[0].drive);
  }

  void RunToEnd() {
    uiThread.RunUntil([&] { return status.CloseAllowed(); });
  }

  test::TempDir dir;
  fs::path folder = dir / "disc";
  std::vector<uint8_t> image;
  ScriptedUiServices ui;
  SystemClock clock;
  EventLoopUiThread uiThread;
  RecordingStatusView view;
  TStatusPage status{uiThread, view, "Kestralune"};
  std::unique_ptr<DeviceLayer> layer;
  std::unique_ptr<TCDExplorer> explorer;
};

TEST(CdExplorer, BoxesAndSpeedLines) {
  AudioDisc disc;
  disc.Open();
  TCDExplorer& explorer = *disc.explorer;
  EXPECT_FALSE(explorer.CopyDiscClick());
  EXPECT_FALSE(explorer.CopyTracksClick());
  EXPECT_EQ(disc.ui.BoxTexts(), (std::vector<std::string>{std::string(kNoTracksToCopy),
                                                          std::string(kNoTracksSelected)}));
  explorer.GetTOC();
  ASSERT_EQ(explorer.Rows().size(), 3u);
  EXPECT_EQ(explorer.SelectionTexts()[0], "0/3 Track(s) Selected");
  explorer.SelectRow(1, true);
  explorer.UpdateSelectionTotals();
  EXPECT_EQ(explorer.SelectionTexts(),
            (std::array<std::string, 3>{"1/3 Track(s) Selected", "450 sectors", "1 MB"}));
  EXPECT_EQ(explorer.AllSectors(), 1300);

  // A disc copy names the speed only when it is "Max"; a track copy names any speed.
  explorer.SelectSpeed({"4x", 4 * 176});
  ASSERT_TRUE(explorer.StartCopyDisc(disc.dir / "d.image.cue"));
  disc.RunToEnd();
  EXPECT_EQ(disc.view.log.front(), "Saving Audio Track 1 to BIN file");
  EXPECT_TRUE(fs::exists(disc.dir / "d.bin"));
  EXPECT_EQ(disc.view.log.back(), kDiscCopySuccessful);
  EXPECT_EQ(disc.view.trackCaption, "Copying Track 3");
  EXPECT_EQ(disc.view.totalCaption, "Total Progress");
  EXPECT_EQ(disc.view.bars[static_cast<int>(StatusBar::kTrack)], 100);
  EXPECT_EQ(disc.view.title, "Copy [100%]");
  ASSERT_TRUE(disc.status.Close());
  ASSERT_TRUE(explorer.StartCopyTracks(disc.dir / "t"));
  disc.RunToEnd();
  EXPECT_EQ(disc.view.log.front(), "Reading speed set to 4x");
  EXPECT_EQ(disc.view.log.back(), kCopySuccessful);
  EXPECT_TRUE(fs::exists(disc.dir / "t T02 Audio 2352.wav"));
  EXPECT_FALSE(fs::exists(disc.dir / "t T01 Audio 2352.wav"));
  EXPECT_EQ(DiscBinName("some/where/disc.image.cue"), "some/where/disc.bin");
  EXPECT_EQ(DiscBinName("plain"), "plain.bin");
}

// A drive that never gets ready: TEST UNIT READY gives up once its time for a busy drive is
// spent (not once per attempt) with the time-out box, and only then does the explorer say the
// drive is not ready.
TEST(CdExplorer, ADriveThatStaysBusyShowsEachTimeOutBeforeTheExplorersBox) {
  AudioDisc disc;
  WriteText(disc.folder / "faults.txt", "not-ready 1000000\n");
  FakeClock waits;
  disc.Open(false, &waits);
  disc.explorer->GetTOC();
  EXPECT_TRUE(disc.explorer->Rows().empty());
  const std::string timedOut(kOperationTimedOutText);
  EXPECT_EQ(disc.ui.BoxTexts(),
            (std::vector<std::string>{timedOut, std::string(kTestUnitReadyFailed)}));
  EXPECT_EQ(disc.ui.Boxes()[0].kind, BoxKind::kError);
}

// Eject empties the list and opens the tray: no TOC until the disc is loaded again.
TEST(CdExplorer, EjectAndLoad) {
  AudioDisc disc;
  disc.Open();
  disc.explorer->GetTOC();
  ASSERT_EQ(disc.explorer->Rows().size(), 3u);
  disc.explorer->EjectCDClick();
  EXPECT_TRUE(disc.explorer->Rows().empty());
  disc.explorer->GetTOC();
  EXPECT_TRUE(disc.explorer->Rows().empty());
  EXPECT_EQ(disc.ui.BoxTexts(), std::vector<std::string>{std::string(kTestUnitReadyFailed)});
  disc.explorer->LoadCDClick();
  EXPECT_TRUE(disc.explorer->Rows().empty());  // loading does not read the list again
  disc.explorer->GetTOC();
  EXPECT_EQ(disc.explorer->Rows().size(), 3u);
}

// CONTROL 2 (audio, copy permitted) is no mode the list knows: "Error", counted at 2352 bytes a
// sector, and copied raw under its own name.
TEST(CdExplorer, UnknownControlIsListedAsError) {
  AudioDisc disc;
  std::string text = ReadText(disc.folder / "disc.txt");
  const size_t at = text.find("track number=1 session=1 control=0");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 34, "track number=1 session=1 control=2");
  WriteText(disc.folder / "disc.txt", text);
  disc.Open();
  disc.explorer->GetTOC();
  ASSERT_EQ(disc.explorer->Rows().size(), 3u);
  EXPECT_EQ(disc.explorer->Rows()[0].Mode, RowMode::kError);
  // Up to track 2's INDEX 01: its pause included.
  EXPECT_EQ(disc.explorer->Rows()[0].SizeBytes, 650 * 2352);
  EXPECT_EQ(disc.explorer->ColumnTexts(0)[6], "2");
  ASSERT_TRUE(disc.explorer->StartCopyDisc(disc.dir / "e.cue"));
  disc.RunToEnd();
  EXPECT_NE(ReadText(disc.dir / "e.cue").find("  TRACK 01 ERROR/2352\r\n"), std::string::npos);
  EXPECT_TRUE(test::ReadFile(disc.dir / "e.bin") == disc.image);
}

// The hidden "Debug" mode: the diagnostic lines, the cue sheet's lines, and no sector in the BIN.
TEST(CdExplorer, DiagnosticModeLogsAndWritesNoSectors) {
  AudioDisc disc;
  WriteText(disc.folder / "faults.txt", "unreadable 1298 2 5/63/00\n");
  disc.Open();
  disc.explorer->GetTOC();
  disc.explorer->Options.debug = true;
  ASSERT_TRUE(disc.explorer->StartCopyDisc(disc.dir / "g.cue"));
  disc.RunToEnd();
  const std::vector<std::string>& log = disc.view.log;
  const auto has = [&log](const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  };
  for (const std::string line :
       {"Zero Index [01] found @ 0", "Next audio track start found @ 500",
        "Next audio track start found @ 950", "ReadCD Error 05/63/00 (all hex) @ 1275",
        "ReadCD (Single Sector) Error 05/63/00 (all hex) @ 1298 [Try #1]",
        "End of track detected @ 1298", "Last sector in track is @ 1297", "[EOT]",
        "  Track Size: 200", " SectorsRead: 198", "  Difference: 2"}) {
    EXPECT_TRUE(has(line)) << line;
  }
  EXPECT_EQ(log.back(), kDiscCopySuccessful);
  EXPECT_EQ(fs::file_size(disc.dir / "g.bin"), 0u);
  EXPECT_NE(ReadText(disc.dir / "g.cue").find("  TRACK 03 AUDIO\r\n    INDEX 00 00:12:50\r\n"),
            std::string::npos);
}

// A drive whose queue takes 32 KiB a transfer: the copy reads in requests that fit, none of them
// refused and read again block by block.
TEST(CdExplorer, ACopyReadsWithinTheDrivesTransferLimit) {
  AudioDisc disc;
  WriteText(disc.folder / "faults.txt", "max-transfer-kib 32\n");
  disc.Open();
  EXPECT_EQ(disc.layer->DriveList()[0].drive->MaxTransferLength, 32768u);
  disc.explorer->GetTOC();
  disc.explorer->Options.debug = true;
  ASSERT_TRUE(disc.explorer->StartCopyDisc(disc.dir / "g.cue"));
  disc.RunToEnd();
  const std::vector<std::string>& log = disc.view.log;
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.starts_with("ReadCD"); }),
            0)
      << ::testing::PrintToString(log);
  EXPECT_EQ(log.back(), kDiscCopySuccessful);
}

// In TOC mode the drive lists the last session's tracks only; the BIN then starts at the first
// of them, and so do the cue sheet's times, so that the sheet reads back to the BIN's tracks.
TEST(CdExplorer, TimesCountFromTheFirstListedRow) {
  AudioDisc disc;
  disc.SplitSessions();
  disc.Open();
  TCDExplorer& explorer = *disc.explorer;
  explorer.Options.tocFull = false;
  explorer.GetTOC();
  ASSERT_EQ(explorer.Rows().size(), 2u);
  EXPECT_EQ(explorer.Rows()[0].StartLBA, 650);
  EXPECT_EQ(explorer.DiscStatusTexts()[2], "Sessions: 2");
  const fs::path cue = disc.dir / "late.cue";
  ASSERT_TRUE(explorer.StartCopyDisc(cue.string()));
  disc.RunToEnd();
  EXPECT_EQ(disc.view.log.back(), kDiscCopySuccessful);
  const std::string bin = fs::absolute(disc.dir / "late.bin").string();
  EXPECT_EQ(ReadText(cue),
            "FILE \"late.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n    INDEX 00 00:04:00\r\n"
            "    INDEX 01 00:06:00\r\n");
  EXPECT_TRUE(test::ReadFile(bin) ==
              std::vector<uint8_t>(disc.image.begin() + 650 * 2352, disc.image.end()));
  const CueSheetImport imported = ReadCueSheet(cue.string(), {});
  ASSERT_FALSE(imported.Failed()) << imported.error;
  const std::vector<TTrackList>& files = imported.lists;
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(files[0].size(), 2u);
  EXPECT_EQ(files[0][0].SizeInSectors, 300);
  EXPECT_EQ(files[0][1].StartOffset, 300 * 2352);
  EXPECT_EQ(files[0][1].Indexes[0].Number, 0);
  EXPECT_EQ(files[0][1].Indexes[1].Position, 450);
}

// The last track of a session gets its pause from the session's boundary, and the track before
// it finds the same pause in the sub-channel: the sheet still has one INDEX 00, which every
// reader (ours included) requires.
TEST(CdExplorer, ASessionsLastTrackHasOneIndex00) {
  AudioDisc disc;
  disc.SplitBeforeTrack3();
  disc.Open();
  TCDExplorer& explorer = *disc.explorer;
  explorer.GetTOC();
  ASSERT_EQ(explorer.Rows().size(), 3u);
  const fs::path cue = disc.dir / "copy.cue";
  ASSERT_TRUE(explorer.StartCopyDisc(cue.string()));
  disc.RunToEnd();
  ASSERT_EQ(disc.view.log.back(), kDiscCopySuccessful);
  const std::string sheet = ReadText(cue);
  const std::string track2 = sheet.substr(sheet.find("TRACK 02"));
  EXPECT_EQ(track2.substr(0, track2.find("TRACK 03")),
            "TRACK 02 AUDIO\r\n    INDEX 00 00:06:50\r\n    INDEX 01 00:08:50\r\n  ")
      << sheet;
  const CueSheetImport imported = ReadCueSheet(cue.string(), {});
  EXPECT_FALSE(imported.Failed()) << imported.error << "\n" << sheet;
}

// Without the session information the TOC method reads the disc as of one session.
TEST(CdExplorer, TocMethodWithoutSessionInfoReadsSessionOne) {
  AudioDisc disc;
  disc.Open(true);
  disc.explorer->Options.tocFull = false;
  disc.explorer->GetTOC();
  ASSERT_EQ(disc.explorer->Rows().size(), 3u);
  EXPECT_EQ(disc.explorer->Rows()[0].Session, 1);
  EXPECT_EQ(disc.explorer->ColumnTexts(2)[5], "200");
  EXPECT_TRUE(disc.ui.BoxTexts().empty());
}

}  // namespace
}  // namespace kl
