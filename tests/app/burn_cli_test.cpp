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
#include "formats/track_types.h"
#include "layout/visual_cue_layout.h"
#include "recording/recording_texts.h"
#include "support/cli_run.h"
#include "support/other_tools.h"
#include "support/scripted_ui_services.h"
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
        "buffer-kib 256", "sao-track-start -150", "write-busy 7", "raw-types 3",
        "mode-sense-defaults refuse", "tray-at-start open", "recovered 300", "fail opc",
        "fail opc 5/20/00"}) {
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
    // Complete, and said to have written nothing.
    const std::vector<std::string> lines = test::Lines(burned.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Recording complete");
    EXPECT_EQ(lines.back(), options[0] == "--test"
                                ? "This was a test burn: nothing was written to the disc"
                                : "This was a debug run: nothing was written to the disc");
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

// What a burn logs of the drive's answers that do not stop it: a write recovered after retries,
// a power calibration that failed (only a real burn calibrates; a drive without the command
// says nothing of it).
TEST_F(BurnCli, RecoveredWritesAndFailedCalibrationAreLoggedAndTheBurnGoesOn) {
  const std::string recovered =
      "The drive recovered from an error: 01/17/01 (all hex) RECOVERED DATA WITH RETRIES";
  const std::string opcFailed =
      "Power calibration (OPC) failed: 03/73/03 (all hex) POWER CALIBRATION AREA ERROR - "
      "Continuing";
  struct Case {
    const char* faults;
    std::vector<std::string> options;
    std::vector<std::string> logged;
  };
  const Case cases[] = {
      // The thread that wrote says so: the cache's writer, or the only one.
      {"recovered 300", {"--method", "sao"}, {"Thread2: " + recovered}},
      {"recovered 300", {"--method", "tao", "--no-cache"}, {"Thread1: " + recovered}},
      {"fail opc", {"--method", "dao"}, {opcFailed}},
      {"fail opc", {"--test"}, {}},
      {"fail opc 5/20/00", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
    const std::string text = std::string(c.faults) + "\n";
    test::WriteFile(disc_ + "/faults.txt", std::vector<uint8_t>(text.begin(), text.end()));
    const Outcome burned = Burn(c.options);
    ASSERT_EQ(burned.status, kExitOk) << burned.out << burned.err;
    std::vector<std::string> logged;
    for (const std::string& line : test::Lines(burned.out)) {
      if (line.ends_with(recovered) || line.starts_with("Power calibration")) {
        logged.push_back(line);
      }
    }
    EXPECT_EQ(logged, c.logged) << burned.out;
    // The closing line last; a test burn adds after it that nothing was written.
    std::vector<std::string> lines = test::Lines(burned.out);
    const bool testBurn =
        std::find(c.options.begin(), c.options.end(), std::string("--test")) != c.options.end();
    if (testBurn) {
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), kLogTestNothingWritten) << burned.out;
      lines.pop_back();
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Recording complete") << burned.out;
  }
}

// A disc exported as BIN/CUE and imported back: its tracks and the BIN.
struct ExportedDisc {
  std::vector<TTrackImageData> tracks;
  std::vector<uint8_t> bin;

  // The raw sector `k` after the track's INDEX 01; nullptr past the BIN.
  const uint8_t* Sector(size_t track, int32_t k) const {
    const TTrackImageData& t = tracks.at(track);
    const int32_t indexZero = t.HasIndexZero ? t.Indexes[0].Length : 0;
    const size_t at = static_cast<size_t>(t.StartOffset) + size_t(indexZero + k) * 2352;
    return at + 2352 <= bin.size() ? bin.data() + at : nullptr;
  }
};

std::optional<ExportedDisc> ExportDisc(const std::string& disc, const std::string& cue) {
  if (RunCommand({"vdisc", "export", disc, cue}).status != kExitOk) return std::nullopt;
  ScriptedUiServices ui;
  VisualCueLayout layout(ui);
  if (layout.ImportTrackFile(cue)) return std::nullopt;
  ExportedDisc exported;
  for (const LayoutRow& row : layout.Rows()) exported.tracks.push_back(row.track);
  std::filesystem::path bin(cue);
  exported.bin = test::ReadFile(bin.replace_extension(".bin"));
  return exported;
}

// The bytes a reader gets of a recorded sector: all of an audio sector, a Mode 1 sector's 2048,
// a Mode 2 sector's sub-header and data after sync and header.
std::vector<uint8_t> UserData(TrackMode mode, const uint8_t* raw) {
  if (mode == TrackMode::kAudio) return {raw, raw + 2352};
  return {raw + 16, raw + 16 + (mode == TrackMode::kMode1 ? 2048 : 2336)};
}

// A source sector of the track's form: valid sectors of its mode, sub-channel bytes after them
// that must never reach the disc.
std::vector<uint8_t> SourceSector(TrackMode mode, int bps, int32_t s) {
  std::vector<uint8_t> raw(2352);
  for (size_t b = 0; b < raw.size(); ++b) raw[b] = Pattern(static_cast<size_t>(s) + 7000, b);
  if (mode == TrackMode::kMode1) {
    std::vector<uint8_t> user(raw.begin(), raw.begin() + 2048);
    EncodeMode1Sector(user.data(), s, raw.data());
  } else if (mode == TrackMode::kMode2) {
    std::vector<uint8_t> form1(2336, 0);
    std::copy(raw.begin(), raw.begin() + 2048, form1.begin() + 8);
    EncodeMode2Form1Sector(form1.data(), s, raw.data());
  }
  if (bps == 2048) return {raw.begin() + 16, raw.begin() + 16 + 2048};
  if (bps == 2336) return {raw.begin() + 16, raw.end()};
  raw.resize(static_cast<size_t>(bps), 0xA5);
  return raw;
}

// Every source sector size, in every method: the disc carries the user data of the source and
// nothing of its sync, header or sub-channel.
TEST(BurnCliSources, EverySourceSectorSizeRecordsItsUserData) {
  struct Source {
    int bps;
    TrackMode mode;
    const char* word;
  };
  const Source sources[] = {{2048, TrackMode::kMode1, "MODE1"}, {2336, TrackMode::kMode2, "MODE2"},
                            {2352, TrackMode::kMode1, "MODE1"}, {2352, TrackMode::kMode2, "MODE2"},
                            {2352, TrackMode::kAudio, "AUDIO"}, {2368, TrackMode::kMode1, "MODE1"},
                            {2368, TrackMode::kMode2, "MODE2"}, {2368, TrackMode::kAudio, "AUDIO"},
                            {2448, TrackMode::kMode1, "MODE1"}, {2448, TrackMode::kMode2, "MODE2"},
                            {2448, TrackMode::kAudio, "AUDIO"}};
  constexpr int32_t kSectors = 300;
  test::TempDir dir;
  const std::string disc = dir / "disc";
  for (const Source& source : sources) {
    std::vector<uint8_t> file;
    for (int32_t s = 0; s < kSectors; ++s) {
      const std::vector<uint8_t> sector = SourceSector(source.mode, source.bps, s);
      file.insert(file.end(), sector.begin(), sector.end());
    }
    test::WriteFile(dir / "track.bin", file);
    const std::string cue = std::string("FILE \"track.bin\" BINARY\n  TRACK 01 ") + source.word +
                            "/" + std::to_string(source.bps) + "\n    INDEX 01 00:00:00\n";
    test::WriteFile(dir / "track.cue", std::vector<uint8_t>(cue.begin(), cue.end()));
    for (const std::string method : {"dao", "sao", "tao"}) {
      const std::string what = method + " " + source.word + "/" + std::to_string(source.bps);
      ASSERT_EQ(RunCommand({"vdisc", "blank", disc}).status, kExitOk);
      const Outcome burned = RunCommand({"--virtual-drive", disc, "burn", dir / "track.cue",
                                         "--drive", "00:00", "--method", method});
      ASSERT_EQ(burned.status, kExitOk) << what << "\n" << burned.out << burned.err;
      const auto exported = ExportDisc(disc, dir / "copy.cue");
      ASSERT_TRUE(exported) << what;
      ASSERT_EQ(exported->tracks.size(), 1u) << what;
      int bad = 0;
      for (int32_t s = 0; s < kSectors; ++s) {
        const uint8_t* sector = exported->Sector(0, s);
        ASSERT_NE(sector, nullptr) << what << " sector " << s;
        const std::vector<uint8_t> raw = SourceSector(source.mode, 2352, s);
        if (UserData(source.mode, sector) != UserData(source.mode, raw.data())) ++bad;
      }
      EXPECT_EQ(bad, 0) << what << ": sectors whose user data differs from the source";
    }
  }
}

// Tracks shorter than four seconds: a track that is a file of its own, or the last, is recorded
// completed to 300 sectors (empty sectors of its mode, silence for audio) in every method, and
// the burn log and the layout's total say so; a short track the next track continues in the
// same file (a pressed album's one-second track) is refused by its number, nothing recorded.
TEST(BurnCliShortTracks, ShortTracksAreCompletedOrRefused) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "files");
  test::WriteFile(dir / "files/A.TXT", std::vector<uint8_t>(5000, 'a'));
  test::WriteFile(dir / "files/B.TXT", std::vector<uint8_t>(3000, 'b'));
  ASSERT_EQ(RunCommand({"mkiso", dir / "files", "--output", dir / "small.iso"}).status, kExitOk);
  const std::vector<uint8_t> iso = test::ReadFile(dir / "small.iso");
  ASSERT_EQ(iso.size() % 2048, 0u);
  const auto isoSectors = static_cast<int32_t>(iso.size() / 2048);
  ASSERT_LT(isoSectors, 300);
  // 100 sectors of audio; an album of 375, 75 and 375 sectors.
  std::vector<uint8_t> audio(825 * 2352);
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = Pattern(i / 2352 + 3000, i % 2352);
  test::WriteFile(dir / "short.bin", {audio.begin(), audio.begin() + 100 * 2352});
  test::WriteFile(dir / "album.bin", audio);
  const auto writeCue = [&](const std::string& name, const std::string& text) {
    test::WriteFile(dir / name, std::vector<uint8_t>(text.begin(), text.end()));
    return dir / name;
  };
  const std::string isoThenSong =
      writeCue("iso-song.cue",
               "FILE \"small.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
               "FILE \"short.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
  const std::string album = writeCue(
      "album.cue",
      "FILE \"album.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n  TRACK 03 AUDIO\n    INDEX 01 00:06:00\n");

  struct Case {
    std::string input;
    std::vector<int32_t> lengths;  // each track's sectors in its file
    std::vector<int32_t> added;    // sectors each track is completed with
    std::string refusal;           // the box of a layout that cannot be burned
  };
  const std::string isoLine = "Track 1 is " + std::to_string(isoSectors) +
                              " sectors long: " + std::to_string(300 - isoSectors) +
                              " empty sectors added to reach 4 seconds";
  const Case cases[] = {
      {dir / "small.iso", {isoSectors}, {300 - isoSectors}, ""},
      // A data track before the short one keeps its pregap rules; the ISO is completed too.
      {isoThenSong, {isoSectors, 100}, {300 - isoSectors, 200}, ""},
      {album,
       {375, 75, 375},
       {0, 0, 0},
       "Cannot burn: track 2 is shorter than 4 seconds (300 sectors), which recorders refuse, "
       "and cannot be completed: the next track follows it in the same file.\n"},
  };
  const std::string disc = dir / "disc";
  for (const Case& c : cases) {
    int64_t total = 0;
    for (size_t t = 0; t < c.lengths.size(); ++t) total += c.lengths[t] + c.added[t];
    if (c.refusal.empty()) {
      // The layout counts what is burned: the completed tracks and the pregap of each mode change.
      const Outcome shown = RunCommand({"layout", c.input});
      ASSERT_EQ(shown.status, kExitOk) << shown.err;
      EXPECT_EQ(test::Lines(shown.out).back(),
                "Total Sectors: " + std::to_string(total + 150 * int64_t(c.lengths.size())))
          << c.input;
    }
    for (const std::string method : {"dao", "sao", "tao"}) {
      const std::string what = method + " " + c.input;
      ASSERT_EQ(RunCommand({"vdisc", "blank", disc}).status, kExitOk);
      const Outcome burned = RunCommand(
          {"--virtual-drive", disc, "burn", c.input, "--drive", "00:00", "--method", method});
      if (!c.refusal.empty()) {
        EXPECT_EQ(burned.status, kExitFailed) << what;
        EXPECT_EQ(burned.err, c.refusal) << what;
        EXPECT_FALSE(ExportDisc(disc, dir / "none.cue")) << what << ": something was recorded";
        continue;
      }
      ASSERT_EQ(burned.status, kExitOk) << what << "\n" << burned.out << burned.err;
      const std::vector<std::string> lines = test::Lines(burned.out);
      EXPECT_EQ(lines.at(3), isoLine) << what;
      if (c.lengths.size() > 1) {
        EXPECT_EQ(lines.at(4),
                  "Track 2 is 100 sectors long: 200 empty sectors added to reach 4 "
                  "seconds")
            << what;
      }
      const auto exported = ExportDisc(disc, dir / "copy.cue");
      ASSERT_TRUE(exported) << what;
      ASSERT_EQ(exported->tracks.size(), c.lengths.size()) << what;
      for (size_t t = 0; t < c.lengths.size(); ++t) {
        const TrackMode mode = t == 0 ? TrackMode::kMode1 : TrackMode::kAudio;
        ASSERT_EQ(exported->tracks[t].Mode, mode) << what;
        int bad = 0;
        for (int32_t s = 0; s < c.lengths[t] + c.added[t]; ++s) {
          const uint8_t* sector = exported->Sector(t, s);
          ASSERT_NE(sector, nullptr) << what << " track " << t + 1 << " sector " << s;
          std::vector<uint8_t> expected = UserData(mode, sector);
          std::fill(expected.begin(), expected.end(), 0);
          if (s < c.lengths[t] && t == 0) {
            expected.assign(iso.begin() + s * 2048, iso.begin() + (s + 1) * 2048);
          } else if (s < c.lengths[t]) {
            expected.assign(audio.begin() + s * 2352, audio.begin() + (s + 1) * 2352);
          }
          if (UserData(mode, sector) != expected) ++bad;
        }
        EXPECT_EQ(bad, 0) << what << ": track " << t + 1 << " differs from its file and silence";
      }
    }
  }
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
  // Shorter than four seconds: the burn completes the track, and readers stop at the volume's
  // end.
  ASSERT_LT(test::ReadFile(dir / "image.iso").size(), 300 * 2048u);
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
