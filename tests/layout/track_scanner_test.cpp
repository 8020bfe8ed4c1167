#include "layout/track_scanner.h"

#include <gtest/gtest.h>

#include "layout/layout_texts.h"
#include "layout_test_support.h"
#include "support/recording_status_view.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using test::Row;

std::string Fault(std::string_view text, int sector) {
  return std::string(text) + std::to_string(sector);
}
std::string FormFault(std::string_view form, std::string_view text, int sector) {
  return "-" + std::string(form) + std::string(text) + std::to_string(sector);
}

std::vector<std::string> Scan(test::StatusHarness& h, const std::vector<LayoutRow>& rows) {
  TTrackScanner scanner(h.ui, h.status);
  scanner.ScanTracks(nullptr, rows, test::DataSectors(rows));
  h.RunToEnd();
  EXPECT_FALSE(scanner.Running());
  return h.view.log;
}

TEST(TrackScanner, CleanTracksAndSkippedOnes) {
  test::TempDir dir;
  test::WriteFile(dir / "audio.bin", test::AudioSectors(5));
  test::WriteFile(dir / "data.bin", test::Mode1Sectors(300));
  test::WriteFile(dir / "cooked.iso", std::vector<uint8_t>(2048 * 4, 0));
  test::StatusHarness h;
  h.status.SetError();  // left over from an earlier operation
  const auto log = Scan(h, {Row(TrackMode::kAudio, 2352, dir / "audio.bin", 5),
                            Row(TrackMode::kMode1, 2352, dir / "data.bin", 300),
                            Row(TrackMode::kMode1, 2048, dir / "cooked.iso", 4)});
  EXPECT_EQ(log,
            (std::vector<std::string>{"Skipping Audio/2352 Track 1", "Checking Mode1/2352 Track 2",
                                      "Skipping Mode1/2048 Track 3", "",
                                      "Verification complete (No errors found)"}));
  EXPECT_EQ(h.view.bars[1], 100);
  EXPECT_EQ(h.view.title, "Check [100%]");
  EXPECT_EQ(h.view.operationCaption, "[Scanning for Errors]");
  EXPECT_EQ(h.status.ProgressSectors, 309);
  EXPECT_TRUE(h.status.CloseAllowed());
  EXPECT_TRUE(h.status.HideWriteCache);
}

// Faults planted at known sectors and fields give exactly their lines, in sector order, over
// more than one read; unselected rows are passed over; a wide Mode 2 track is checked on the
// first 2352 bytes of each sector, without a "Checking" line.
TEST(TrackScanner, PlantedFaults) {
  test::TempDir dir;
  // Three blocks, taken by the two cores in whatever order they get to them; the log must still
  // come out in sector order.
  const int sectors = 2 * kCheckBlockSectors + 40;
  std::vector<uint8_t> image = test::Mode1Sectors(sectors);
  const int split = kCheckBlockSectors;
  auto at = [&](int sector, int byte) -> uint8_t& { return image[sector * 2352 + byte]; };
  at(3, 100) ^= 0x01;             // user data: EDC, P and Q
  at(5, 0) = 0x01;                // sync: sync and EDC (the EDC covers the sync)
  at(7, 15) = 0x02;               // mode byte: header, EDC, P and Q
  at(9, 2100) ^= 0xFF;            // P parity byte: P, and Q, which covers the P parity
  at(split - 1, 2300) ^= 0x10;    // Q parity, last sector of the first block
  at(split, 2300) ^= 0x10;        // Q parity, first sector of the second block
  at(sectors - 2, 2300) ^= 0x10;  // Q parity, in the last block
  test::WriteFile(dir / "faulty.bin", image);

  std::vector<uint8_t> mode2 = test::Widen(test::Mode2Sectors(6), 96);
  mode2[2 * 2448 + 20] ^= 0x01;    // subheader copies differ: nothing more is checked
  mode2[4 * 2448 + 13] ^= 0xFF;    // address byte of Form 1: outside EDC, zero for parity
  mode2[5 * 2448 + 2352] ^= 0xFF;  // sub-channel byte: not looked at
  test::WriteFile(dir / "mode2.img", mode2);
  test::WriteFile(dir / "skipped.bin", std::vector<uint8_t>(2352, 0));

  test::StatusHarness h;
  const auto log = Scan(h, {Row(TrackMode::kMode1, 2352, dir / "faulty.bin", sectors),
                            Row(TrackMode::kMode1, 2352, dir / "skipped.bin", 1, false),
                            Row(TrackMode::kMode2, 2448, dir / "mode2.img", 6)});
  const std::vector<std::string> expected = {"Checking Mode1/2352 Track 1",
                                             FormFault("M1", kEdcErrorText, 3),
                                             FormFault("M1", kEccPErrorText, 3),
                                             FormFault("M1", kEccQErrorText, 3),
                                             Fault(kSyncErrorText, 5),
                                             FormFault("M1", kEdcErrorText, 5),
                                             Fault(kHeaderErrorText, 7),
                                             FormFault("M1", kEdcErrorText, 7),
                                             FormFault("M1", kEccPErrorText, 7),
                                             FormFault("M1", kEccQErrorText, 7),
                                             FormFault("M1", kEccPErrorText, 9),
                                             FormFault("M1", kEccQErrorText, 9),
                                             FormFault("M1", kEccQErrorText, split - 1),
                                             FormFault("M1", kEccQErrorText, split),
                                             FormFault("M1", kEccQErrorText, sectors - 2),
                                             std::string(kCorruptTrack),
                                             Fault(kSubHeaderErrorText, 2),
                                             std::string(kCorruptTrack),
                                             "",
                                             std::string(kVerificationFailed),
                                             std::string(kVerificationRisk)};
  EXPECT_EQ(log, expected);
}

// A track that holds fewer sectors than it counts: the missing sectors read as zeros and fail; a
// file that shrank since the import, or cannot be opened, is said so and fails the scan, and the
// next track is still checked.
TEST(TrackScanner, ShortAndMissingFiles) {
  test::TempDir dir;
  test::WriteFile(dir / "short.bin", test::Mode1Sectors(2));
  test::WriteFile(dir / "good.bin", test::Mode1Sectors(3));
  test::StatusHarness h;
  // Track 1 holds the file's two sectors and counts four; track 2 claims four sectors of a file
  // that shrank to two since it was imported.
  LayoutRow holding = Row(TrackMode::kMode1, 2352, dir / "short.bin", 4);
  holding.track.SizeInBytes = 2 * 2352;
  holding.track.EndOffset = holding.track.SizeInBytes;
  const auto log = Scan(h, {holding, Row(TrackMode::kMode1, 2352, dir / "short.bin", 4),
                            Row(TrackMode::kMode1, 2352, dir / "gone.bin", 4),
                            Row(TrackMode::kMode1, 2352, dir / "good.bin", 3)});
  const std::vector<std::string> expected = {
      "Checking Mode1/2352 Track 1",
      Fault(kSyncErrorText, 2),
      Fault(kHeaderErrorText, 2),
      Fault(kSyncErrorText, 3),
      Fault(kHeaderErrorText, 3),
      std::string(kCorruptTrack),
      "Checking Mode1/2352 Track 2",
      ReadFailed(dir / "short.bin", "the file ends 4704 bytes further on"),
      "Checking Mode1/2352 Track 3",
      OpenForReadingFailed(dir / "gone.bin", "No such file or directory"),
      "Checking Mode1/2352 Track 4",
      "",
      std::string(kVerificationFailed),
      std::string(kVerificationRisk)};
  EXPECT_EQ(log, expected);
}

// A read that fails (here: the "file" is a folder) is said so and fails the scan; the next
// track is still checked.
TEST(TrackScanner, ReadErrorFailsTheScan) {
  test::TempDir dir;
  test::WriteFile(dir / "good.bin", test::Mode1Sectors(3));
  test::StatusHarness h;
  const std::string folder = dir.Path().string();
  const auto log = Scan(h, {Row(TrackMode::kMode1, 2352, folder, 4),
                            Row(TrackMode::kMode1, 2352, dir / "good.bin", 3)});
  EXPECT_EQ(log, (std::vector<std::string>{
                     "Checking Mode1/2352 Track 1", ReadFailed(folder, "Is a directory"),
                     "Checking Mode1/2352 Track 2", "", std::string(kVerificationFailed),
                     std::string(kVerificationRisk)}));
}

// Cancel stops the running checker after its current read; no further track starts.
TEST(TrackScanner, CancelEndsTheScan) {
  test::TempDir dir;
  const int sectors = kCheckBlockSectors + 5;
  test::WriteFile(dir / "a.bin", test::Mode1Sectors(sectors));
  test::StatusHarness h;
  TTrackScanner scanner(h.ui, h.status);
  const std::vector<LayoutRow> rows = {Row(TrackMode::kMode1, 2352, dir / "a.bin", sectors),
                                       Row(TrackMode::kMode1, 2352, dir / "a.bin", sectors)};
  scanner.ScanTracks(nullptr, rows, 2 * sectors);
  // The checker waits for its first line to be logged, so the cancel is there before it reads.
  h.status.Cancel();
  h.RunToEnd();
  EXPECT_EQ(h.view.log, (std::vector<std::string>{"Checking Mode1/2352 Track 1", "",
                                                  std::string(kVerificationCancelled)}));
  EXPECT_EQ(h.status.ProgressSectors, 0);
}

// Cancel pressed while the first block's lines are logged: that block's lines all stay and mark
// the track corrupt, but the block is not counted, and nothing the other core found in the
// blocks after it is logged.
TEST(TrackScanner, CancelDuringABlockEndsAfterIt) {
  struct CancellingView : RecordingStatusView {
    TStatusPage* status = nullptr;
    std::string cancelAt;
    void AddLogLine(std::string_view line) override {
      RecordingStatusView::AddLogLine(line);
      if (line == cancelAt) status->Cancel();
    }
  };
  EventLoopUiThread ui;
  CancellingView view;
  TStatusPage status{ui, view, "Kestralune"};
  view.status = &status;
  view.cancelAt = FormFault("M1", kEdcErrorText, 3);

  test::TempDir dir;
  const int sectors = 2 * kCheckBlockSectors + 40;
  std::vector<uint8_t> image = test::Mode1Sectors(sectors);
  for (int sector : {3, kCheckBlockSectors + 3, 2 * kCheckBlockSectors + 3}) {
    image[static_cast<size_t>(sector) * 2352 + 100] ^= 0x01;  // EDC, P and Q
  }
  test::WriteFile(dir / "a.bin", image);

  TTrackScanner scanner(ui, status);
  const std::vector<LayoutRow> rows = {Row(TrackMode::kMode1, 2352, dir / "a.bin", sectors),
                                       Row(TrackMode::kMode1, 2352, dir / "a.bin", sectors)};
  scanner.ScanTracks(nullptr, rows, 2 * sectors);
  ui.RunUntil([&] { return status.CloseAllowed(); });
  EXPECT_EQ(view.log, (std::vector<std::string>{
                          "Checking Mode1/2352 Track 1", FormFault("M1", kEdcErrorText, 3),
                          FormFault("M1", kEccPErrorText, 3), FormFault("M1", kEccQErrorText, 3),
                          std::string(kCorruptTrack), "", std::string(kVerificationFailed),
                          std::string(kVerificationRisk), std::string(kVerificationCancelled)}));
  EXPECT_EQ(status.ProgressSectors, 0);
}

TEST(TrackScanner, NothingSelectedEndsAtOnce) {
  test::StatusHarness h;
  const auto log = Scan(h, {Row(TrackMode::kMode1, 2352, "/nowhere.bin", 4, false)});
  EXPECT_EQ(log, (std::vector<std::string>{"", std::string(kVerificationComplete)}));
}

}  // namespace
}  // namespace kl
