// burn through the emulated recorder, then the disc exported back: every method, with and without
// the software cache, gives a disc that carries the layout's tracks, indexes and data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "formats/edc_ecc.h"
#include "layout/visual_cue_layout.h"
#include "platform/scripted_ui_services.h"
#include "support/cli_run.h"
#include "support/other_tools.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using test::Outcome;
using test::RunCommand;

constexpr int32_t kDataSectors = 400;        // track 1, a 2048-byte ISO
constexpr int32_t kSongIndexZero = 150;      // track 2's pause, held in its file
constexpr int32_t kSongSectors = 375;        // track 2 after its INDEX 01
constexpr int32_t kSecondSongSectors = 400;  // track 3, generated pregap and a postgap
constexpr int32_t kXaSectors = 350;          // track 4, Mode 2 of 2336 bytes

uint8_t Pattern(size_t sector, size_t byte) {
  return static_cast<uint8_t>(sector * 7 + byte * 13 + (byte >> 8));
}

// The layout every burn here records: data, audio with INDEX 00 in the file, audio with a
// generated pregap and a postgap, and a Mode 2 track.
class BurnCli : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> iso(kDataSectors * 2048);
    for (size_t i = 0; i < iso.size(); ++i) iso[i] = Pattern(i / 2048, i % 2048);
    test::WriteFile(dir_ / "data.iso", iso);
    const size_t songs = static_cast<size_t>(kSongIndexZero + kSongSectors + kSecondSongSectors);
    std::vector<uint8_t> audio(songs * 2352);
    for (size_t i = 0; i < audio.size(); ++i) audio[i] = Pattern(i / 2352 + 1000, i % 2352);
    test::WriteFile(dir_ / "songs.bin", audio);
    // Valid Form 1 sectors: their EDC and ECC do not depend on where they are recorded.
    std::vector<uint8_t> xa(kXaSectors * 2336);
    std::vector<uint8_t> raw(2352);
    for (int32_t s = 0; s < kXaSectors; ++s) {
      uint8_t* sector = xa.data() + s * 2336;
      for (size_t b = 8; b < 2056; ++b) sector[b] = Pattern(s + 5000, b);
      EncodeMode2Form1Sector(sector, 0, raw.data());
      std::memcpy(sector, raw.data() + 16, 2336);
    }
    test::WriteFile(dir_ / "xa.bin", xa);
    const std::string cue =
        "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
        "FILE \"songs.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
        "    INDEX 01 00:02:00\n  TRACK 03 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:07:00\n"
        "    POSTGAP 00:02:00\n"
        "FILE \"xa.bin\" BINARY\n  TRACK 04 MODE2/2336\n    INDEX 01 00:00:00\n";
    test::WriteFile(dir_ / "mixed.cue", std::vector<uint8_t>(cue.begin(), cue.end()));
  }

  Outcome Burn(std::vector<std::string> options) {
    std::vector<std::string> args = {"--virtual-drive",  disc_,     "burn",
                                     dir_ / "mixed.cue", "--drive", "00:00"};
    args.insert(args.end(), options.begin(), options.end());
    return RunCommand(args);
  }

  // The disc as BIN/CUE, imported as a layout; checks each track's data against the sources.
  void CheckDisc(const std::string& what, bool indexesKept) {
    const std::string cue = dir_ / (what + ".cue");
    const Outcome exported = RunCommand({"vdisc", "export", disc_, cue});
    ASSERT_EQ(exported.status, kExitOk) << what << exported.err;
    CheckCopy(what, indexesKept);
  }

  // A BIN/CUE of the disc, `what`.cue and `what`.bin.
  void CheckCopy(const std::string& what, bool indexesKept) {
    const std::string cue = dir_ / (what + ".cue");
    ScriptedUiServices ui;
    VisualCueLayout disc(ui);
    ASSERT_FALSE(disc.ImportTrackFile(cue)) << what;
    ASSERT_EQ(disc.Rows().size(), 4u) << what;
    const std::vector<uint8_t> bin = test::ReadFile(dir_ / (what + ".bin"));
    const std::vector<uint8_t> iso = test::ReadFile(dir_ / "data.iso");
    const std::vector<uint8_t> songs = test::ReadFile(dir_ / "songs.bin");
    const std::vector<uint8_t> xa = test::ReadFile(dir_ / "xa.bin");

    // Where the track's INDEX 01 data begins in the BIN.
    const auto dataStart = [&](size_t row) {
      const TTrackImageData& track = disc.Rows()[row].track;
      return static_cast<size_t>(track.StartOffset) +
             static_cast<size_t>(
                 TrackDataSectors(track) == track.SizeInSectors ? 0 : track.Indexes[0].Length) *
                 2352;
    };
    const std::vector<TrackMode> modes = {TrackMode::kMode1, TrackMode::kAudio, TrackMode::kAudio,
                                          TrackMode::kMode2};
    for (size_t row = 0; row < 4; ++row) {
      EXPECT_EQ(disc.Rows()[row].track.Mode, modes[row]) << what << " track " << row + 1;
    }
    // Track 1: the ISO's user data in valid Mode 1 sectors.
    size_t at = dataStart(0);
    ASSERT_GE(bin.size(), at + kDataSectors * 2352u) << what;
    int bad = 0;
    for (int32_t s = 0; s < kDataSectors; ++s) {
      const uint8_t* sector = bin.data() + at + s * 2352u;
      std::vector<std::string> log;
      if (std::memcmp(sector + 16, iso.data() + s * 2048, 2048) != 0 ||
          CheckMode1Sector(sector, s, log)) {
        ++bad;
      }
    }
    EXPECT_EQ(bad, 0) << what << ": track 1 sectors differ";
    // Tracks 2 and 3: the audio exactly.
    at = dataStart(1);
    ASSERT_GE(bin.size(), at + kSongSectors * 2352u);
    EXPECT_EQ(
        std::memcmp(bin.data() + at, songs.data() + kSongIndexZero * 2352, kSongSectors * 2352u), 0)
        << what << ": track 2";
    at = dataStart(2);
    ASSERT_GE(bin.size(), at + kSecondSongSectors * 2352u);
    EXPECT_EQ(std::memcmp(bin.data() + at, songs.data() + (kSongIndexZero + kSongSectors) * 2352,
                          kSecondSongSectors * 2352u),
              0)
        << what << ": track 3";
    // Track 4: the 2336 bytes after sync and header.
    at = dataStart(3);
    ASSERT_GE(bin.size(), at + kXaSectors * 2352u);
    bad = 0;
    for (int32_t s = 0; s < kXaSectors; ++s) {
      if (std::memcmp(bin.data() + at + s * 2352u + 16, xa.data() + s * 2336, 2336) != 0) ++bad;
    }
    EXPECT_EQ(bad, 0) << what << ": track 4 sectors differ";

    if (indexesKept) {
      // Track 2's pause and track 4's generated pregap are INDEX 00 on the disc; track 3's
      // postgap belongs to track 3.
      const TTrackImageData& second = disc.Rows()[1].track;
      ASSERT_TRUE(second.HasIndexZero) << what;
      EXPECT_EQ(second.Indexes[0].Length, kSongIndexZero) << what;
      const TTrackImageData& third = disc.Rows()[2].track;
      EXPECT_EQ(TrackDataSectors(third), kSecondSongSectors + 150) << what;
      EXPECT_TRUE(disc.Rows()[3].track.HasIndexZero) << what;
      EXPECT_EQ(disc.Rows()[3].track.Indexes[0].Length, 150) << what;
    }
  }

  test::TempDir dir_;
  std::string disc_ = dir_ / "disc";
};

TEST_F(BurnCli, EveryMethodWithAndWithoutTheCacheRecordsTheLayout) {
  for (const char* method : {"dao", "sao", "tao"}) {
    for (const bool cache : {true, false}) {
      const std::string what = std::string(method) + (cache ? "-cache" : "-nocache");
      ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
      std::vector<std::string> options = {"--method", method};
      if (!cache) options.emplace_back("--no-cache");
      const Outcome burned = Burn(options);
      ASSERT_EQ(burned.status, kExitOk) << what << "\n" << burned.out << burned.err;
      const std::vector<std::string> lines = test::Lines(burned.out);
      ASSERT_GE(lines.size(), 4u);
      EXPECT_EQ(lines[0], "Recording Device is KESTRAL Virtual CD-R") << what;
      EXPECT_EQ(lines[1], cache ? "Software cache is enabled" : "Software cache is disabled");
      EXPECT_EQ(lines.back(), "Recording complete") << what;
      CheckDisc(what, std::string(method) != "tao");
    }
  }
}

// The ways real recorders differ (the emulated drive's settings): every method still records
// a disc that reads back as the layout, or is not offered where the recorder cannot do it.
TEST_F(BurnCli, EveryMethodCopesWithEachRecorderVariant) {
  for (const char* setting :
       {"raw-pq-crc as-sent", "write-across-block-sizes refuse", "empty-pregap refuse",
        "test-write-nwa advance", "immed-busy 4\nimmed-busy-ms 150", "close-ms 200",
        "buffer-kib 256"}) {
    for (const char* method : {"dao", "sao", "tao"}) {
      const std::string what = std::string(method) + " with " + setting;
      ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
      const std::string text = std::string(setting) + "\n";
      test::WriteFile(disc_ + "/faults.txt", std::vector<uint8_t>(text.begin(), text.end()));
      const Outcome burned = Burn({"--method", method});
      ASSERT_EQ(burned.status, kExitOk) << what << "\n" << burned.out << burned.err;
      CheckDisc("variant", std::string(method) != "tao");
    }
  }
  // A recorder that takes only track-at-once offers nothing else.
  ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
  test::WriteFile(disc_ + "/faults.txt", {'w', 'r', 'i', 't', 'e', '-', 'm', 'e', 't', 'h', 'o',
                                          'd', 's', ' ', 't', 'a', 'o', '\n'});
  Outcome burned = Burn({"--method", "dao"});
  EXPECT_EQ(burned.status, kExitFailed);
  EXPECT_EQ(burned.err, "The recorder at 00:00 does not offer DAO recording.\n");
  burned = Burn({});
  ASSERT_EQ(burned.status, kExitOk) << burned.out << burned.err;
  EXPECT_EQ(test::Lines(burned.out)[3], "Beginning TAO Burn");
  CheckDisc("tao-only", false);
}

// A disc this program burned, copied back by this program: the copy holds the layout, pauses
// and indexes included where the method records them, run-out blocks of track-at-once padded.
TEST_F(BurnCli, BurnedDiscsCopyBackToTheLayout) {
  for (const char* method : {"dao", "sao", "tao"}) {
    const std::string what = std::string("copy-") + method;
    ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
    const Outcome burned = Burn({"--method", method, "--no-eject"});
    ASSERT_EQ(burned.status, kExitOk) << what << "\n" << burned.out << burned.err;
    const Outcome copied = RunCommand({"--virtual-drive", disc_, "copy-disc", "--drive", "00:00",
                                       "--output", dir_ / (what + ".cue")});
    ASSERT_EQ(copied.status, kExitOk) << what << "\n" << copied.out << copied.err;
    CheckCopy(what, std::string(method) != "tao");
  }
}

TEST_F(BurnCli, TestBurnAndDebugRecordNothing) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--test"},
        std::vector<std::string>{"--debug", "--method", "sao"}}) {
    ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
    const Outcome burned = Burn(options);
    EXPECT_EQ(burned.status, kExitOk) << burned.out << burned.err;
    EXPECT_EQ(test::Lines(burned.out).back(), "Recording complete");
    // Still blank: there is no program area to export.
    EXPECT_NE(RunCommand({"vdisc", "export", disc_, dir_ / "none.cue"}).status, kExitOk)
        << options[0];
  }
}

TEST_F(BurnCli, FailuresEndWithTheirExitStatus) {
  ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
  test::WriteFile(disc_ + "/faults.txt", {'w', 'r', 'i', 't', 'e', '-', 'e', 'r', 'r', 'o', 'r',
                                          ' ', '2', '0', '0', '\n'});
  Outcome burned = Burn({"--method", "sao"});
  EXPECT_EQ(burned.status, kExitFailed);
  EXPECT_EQ(test::Lines(burned.out).back(), "Recording aborted due to error");

  EXPECT_EQ(Burn({"--speed", "3"}).status, kExitUsage);
  burned = RunCommand({"--virtual-drive", disc_, "burn", dir_ / "mixed.cue", "--drive", "00:05"});
  EXPECT_EQ(burned.status, kExitFailed);
  EXPECT_EQ(burned.err, "No CD drive at 00:05 (kestralune-cli drives lists the drives).\n");
  burned = RunCommand({"--virtual-drive", disc_, "burn", dir_ / "missing.cue", "--drive", "00:00"});
  EXPECT_EQ(burned.status, kExitFailed);
}

// A recorder that refuses SET CD SPEED records at the speed it has, and says so.
TEST_F(BurnCli, ARefusedSpeedIsToldAndTheBurnGoesOn) {
  ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
  const std::string text = "fail set-speed\n";
  test::WriteFile(disc_ + "/faults.txt", std::vector<uint8_t>(text.begin(), text.end()));
  const Outcome burned = Burn({"--method", "sao"});
  ASSERT_EQ(burned.status, kExitOk) << burned.out << burned.err;
  const std::vector<std::string> lines = test::Lines(burned.out);
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Unable to set recording speed - Continuing at current setting"),
            lines.end())
      << burned.out;
  EXPECT_EQ(lines.back(), "Recording complete");
  CheckDisc("speed-refused", true);
}

std::optional<std::string> Capture(const std::string& command) {
  return test::Capture(command + " 2>/dev/null");
}
using test::Installed;

// An ISO 9660 image burned disc-at-once reads in tools that share no code with this program:
// libcdio's cd-info finds the track in the exported cue sheet, and isoinfo the file in the
// track's user data.
TEST(BurnCliTools, BurnedIsoReadsInCdInfoAndIsoinfo) {
  if (!Installed("cd-info") || !Installed("isoinfo")) GTEST_SKIP() << "cd-info or isoinfo missing";
  test::TempDir dir;
  std::filesystem::create_directories(dir / "files");
  const std::string text(300000, 'k');
  test::WriteFile(dir / "files/README.TXT", std::vector<uint8_t>(text.begin(), text.end()));
  ASSERT_EQ(RunCommand(
                {"mkiso", dir / "files", "--output", dir / "image.iso", "--volume", "KESTRAL TEST"})
                .status,
            kExitOk);
  // Recorders take no track shorter than four seconds: pad the image to 300 sectors.
  std::vector<uint8_t> iso = test::ReadFile(dir / "image.iso");
  if (iso.size() < 300 * 2048u) iso.resize(300 * 2048u, 0);
  test::WriteFile(dir / "image.iso", iso);
  const std::string disc = dir / "disc";
  const Outcome burned = RunCommand(
      {"--virtual-drive", disc, "burn", dir / "image.iso", "--drive", "00:00", "--method", "dao"});
  ASSERT_EQ(burned.status, kExitOk) << burned.out << burned.err;
  ASSERT_EQ(RunCommand({"vdisc", "export", disc, dir / "disc.cue"}).status, kExitOk);

  const auto info =
      Capture("cd-info --no-device-info --no-cddb --cue-file '" + (dir / "disc.cue") + "'");
  ASSERT_TRUE(info.has_value());
  EXPECT_NE(info->find("CD-ROM Track List (1 - 1)"), std::string::npos) << *info;
  EXPECT_NE(info->find("leadout"), std::string::npos) << *info;

  const std::vector<uint8_t> bin = test::ReadFile(dir / "disc.bin");
  std::vector<uint8_t> user;
  for (size_t at = 0; at + 2352 <= bin.size(); at += 2352) {
    user.insert(user.end(), bin.begin() + at + 16, bin.begin() + at + 16 + 2048);
  }
  test::WriteFile(dir / "track1.iso", user);
  const auto listing = Capture("isoinfo -d -i '" + (dir / "track1.iso") + "'");
  ASSERT_TRUE(listing.has_value());
  EXPECT_NE(listing->find("Volume id: KESTRAL TEST"), std::string::npos) << *listing;
  const auto files = Capture("isoinfo -f -i '" + (dir / "track1.iso") + "'");
  ASSERT_TRUE(files.has_value());
  EXPECT_NE(files->find("README.TXT"), std::string::npos) << *files;
}

}  // namespace
}  // namespace kl
