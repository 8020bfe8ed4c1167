// toc, copy-disc and copy-tracks against discs pressed into the emulated drive: the disc copy
// must give back the pressed image sector for sector with a cue sheet that reads back to the
// same tracks and indexes; the faults file drives the ends of tracks and the failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "app/cli/interrupt.h"
#include "layout/cue_import.h"
#include "support/audio_samples.h"
#include "support/cli_run.h"
#include "support/other_tools.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using test::Audio;
using test::Noise;
using test::Outcome;
using test::RunCommand;

constexpr const char* kDrive = "00:00";

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadText(const std::string& path) {
  const std::vector<uint8_t> bytes = test::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

struct Disc {
  test::TempDir dir;
  std::string folder = dir / "disc";

  void Press(const std::string& cue) {
    ASSERT_EQ(RunCommand({"vdisc", "blank", folder}).status, kExitOk);
    const Outcome pressed = RunCommand({"vdisc", "insert", folder, cue});
    ASSERT_EQ(pressed.status, kExitOk) << pressed.err;
  }
  void Faults(const std::string& text) { WriteText(folder + "/faults.txt", text); }
  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--virtual-drive", folder});
    return RunCommand(args);
  }
  // The pressed program area as the emulated drive exports it.
  std::vector<uint8_t> Exported() {
    const Outcome exported = RunCommand({"vdisc", "export", folder, dir / "pressed.cue"});
    EXPECT_EQ(exported.status, kExitOk) << exported.err;
    return test::ReadFile(dir / "pressed.bin");
  }
};

// Mode 1 data track of 300 sectors, then two audio tracks whose pauses (INDEX 00) are in the
// files: the layout of most game CDs.
void PressMixed(Disc& disc) {
  test::WriteFile(disc.dir / "data.iso", Noise(300 * 2048, 1));
  test::WriteFile(disc.dir / "a2.bin", Audio(150, 400, 2));
  test::WriteFile(disc.dir / "a3.bin", Audio(100, 350, 3));
  WriteText(disc.dir / "mixed.cue",
            "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
            "FILE \"a2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
            "    INDEX 01 00:02:00\n"
            "FILE \"a3.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n"
            "    INDEX 01 00:01:25\n");
  disc.Press(disc.dir / "mixed.cue");
}

// Three audio tracks, the second and third with pauses in the file.
void PressAudio(Disc& disc) {
  test::WriteFile(disc.dir / "audio.bin", [] {
    std::vector<uint8_t> all = Audio(0, 500, 4);
    for (const auto& part : {Audio(150, 300, 5), Audio(150, 200, 6)}) {
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }());
  WriteText(disc.dir / "audio.cue",
            "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 00 00:06:50\n    INDEX 01 00:08:50\n"
            "    INDEX 02 00:11:00\n    INDEX 05 00:12:30\n"
            "  TRACK 03 AUDIO\n    INDEX 00 00:14:50\n    INDEX 01 00:16:50\n");
  disc.Press(disc.dir / "audio.cue");
}

// A copy's sheet names its BIN beside it, by the file's name alone.
std::string CueOf(const std::string& bin, const std::string& tracks) {
  return "FILE \"" + std::filesystem::path(bin).filename().string() + "\" BINARY\r\n" + tracks;
}

// Tracks and indexes as our own cue import reads them, the image file aside.
std::vector<std::string> ImportedLayout(const std::string& cue) {
  ScriptedUiServices ui;
  std::vector<TTrackList> files;
  EXPECT_FALSE(ImportCueSheet(cue, files, ui)) << cue;
  std::vector<std::string> shape;
  for (const TTrackList& file : files) {
    for (const TTrackImageData& track : file) {
      std::string line =
          std::to_string(track.TrackNumber) + " " + std::string(TrackModeName(track)) + " offset " +
          std::to_string(track.StartOffset) + " size " + std::to_string(track.SizeInSectors);
      for (int i = 0; i < track.IndexCount; ++i) {
        line += " [" + std::to_string(track.Indexes[i].Number) + " @" +
                std::to_string(track.Indexes[i].Position) + " +" +
                std::to_string(track.Indexes[i].Length) + "]";
      }
      shape.push_back(line);
    }
  }
  return shape;
}

TEST(ExplorerCli, TocListsRowsEstimatesAndDiscTexts) {
  Disc disc;
  PressMixed(disc);
  Outcome toc = disc.Run({"toc", "--drive", kDrive});
  ASSERT_EQ(toc.status, kExitOk) << toc.err;
  EXPECT_EQ(toc.out,
            "Session\tTrack\tMode\tActual MSF\tStart Sector\tEst Size (Sectors)\tEst Size (MB)\n"
            "1\t1\tMode1\t00:02.00\t0\t450\t1\n"
            "1\t2\tAudio\t00:08.00\t450\t500\t1\n"
            "1\t3\tAudio\t00:14.50\t950\t350\t1\n"
            "Disc Type: CD-DA or CD-ROM\nDisc Size: 1300 (Sectors)\nSessions: 1\n");
  // The TOC method in LBA form lists the same rows.
  const Outcome lba = disc.Run({"toc", "--drive", kDrive, "--method", "toc", "--address", "lba"});
  ASSERT_EQ(lba.status, kExitOk) << lba.err;
  EXPECT_EQ(lba.out, toc.out);

  EXPECT_EQ(disc.Run({"toc", "--drive", "00:05"}).status, kExitFailed);
  ASSERT_EQ(RunCommand({"vdisc", "blank", disc.folder}).status, kExitOk);
  toc = disc.Run({"toc", "--drive", kDrive});
  EXPECT_EQ(toc.status, kExitFailed);
  EXPECT_NE(toc.err.find("CD may be blank"), std::string::npos) << toc.err;
  EXPECT_EQ(disc.Run({"copy-disc", "--drive", kDrive, "--output", disc.dir / "x.cue"}).status,
            kExitFailed);
  EXPECT_EQ(
      disc.Run({"copy-disc", "--drive", kDrive, "--output", disc.dir / "x.cue", "--speed", "fast"})
          .status,
      kExitUsage);
}

// A mixed-mode disc copied whole: the BIN is the pressed image sector for sector (the data
// track's listed size takes in the audio pause, read as it is), and the cue sheet reads back
// through our import to the tracks and indexes of the disc.
TEST(ExplorerCli, CopyDiscOfAMixedDiscRoundTrips) {
  Disc disc;
  PressMixed(disc);
  const std::string cue = disc.dir / "copy.image.cue";
  const Outcome copy = disc.Run({"copy-disc", "--drive", kDrive, "--output", cue});
  ASSERT_EQ(copy.status, kExitOk) << copy.err << copy.out;
  EXPECT_EQ(copy.out,
            "Reading speed set to Max\nSaving Mode1 Track 1 to BIN file\n"
            "Saving Audio Track 2 to BIN file\nSaving Audio Track 3 to BIN file\n"
            "Disc copy successful\n");
  const std::string bin = disc.dir / "copy.bin";
  EXPECT_TRUE(test::ReadFile(bin) == disc.Exported());
  EXPECT_EQ(ReadText(cue), CueOf("copy.bin",
                                 "  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n"
                                 "  TRACK 02 AUDIO\r\n    INDEX 00 00:04:00\r\n"
                                 "    INDEX 01 00:06:00\r\n"
                                 "  TRACK 03 AUDIO\r\n    INDEX 00 00:11:25\r\n"
                                 "    INDEX 01 00:12:50\r\n"));
  EXPECT_EQ(ImportedLayout(cue), ImportedLayout(disc.dir / "pressed.cue"));

  // An existing BIN is replaced only when the user says so.
  const Outcome refused = disc.Run({"copy-disc", "--drive", kDrive, "--output", cue});
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_NE(refused.err.find("Do you wish to replace " + bin + "?"), std::string::npos);
  EXPECT_EQ(disc.Run({"--yes", "copy-disc", "--drive", kDrive, "--output", cue}).status, kExitOk);
  EXPECT_TRUE(test::ReadFile(bin) == disc.Exported());
  // A sheet named like its own BIN would be written into by the copy: refused.
  const Outcome same =
      disc.Run({"--yes", "copy-disc", "--drive", kDrive, "--output", disc.dir / "copy.bin"});
  EXPECT_EQ(same.status, kExitFailed);
  EXPECT_NE(same.err.find("The cue sheet cannot be named like its BIN file"), std::string::npos);
  EXPECT_TRUE(test::ReadFile(bin) == disc.Exported());
}

// A disc with audio hidden before track 1's INDEX 01 and an INDEX 02: the copy holds every
// block from LBA 0 with its indexes, reads as the pressed image does in our import and in
// libcdio, and burns back to the same disc.
TEST(ExplorerCli, CopyDiscKeepsAHiddenTrackAndEveryIndex) {
  Disc disc;
  test::WriteFile(disc.dir / "hidden.bin", Noise(7650 * 2352, 31));
  const std::string sheet = disc.dir / "hidden.cue";
  WriteText(sheet,
            "FILE \"hidden.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n"
            "    INDEX 01 00:32:00\n    INDEX 02 00:40:00\n  TRACK 02 AUDIO\n"
            "    INDEX 01 01:02:00\n");
  disc.Press(sheet);
  const std::string cue = disc.dir / "copy.cue";
  const Outcome copy = disc.Run({"copy-disc", "--drive", kDrive, "--output", cue});
  ASSERT_EQ(copy.status, kExitOk) << copy.err << copy.out;
  EXPECT_EQ(ReadText(cue), CueOf("copy.bin",
                                 "  TRACK 01 AUDIO\r\n    INDEX 00 00:00:00\r\n"
                                 "    INDEX 01 00:32:00\r\n    INDEX 02 00:40:00\r\n"
                                 "  TRACK 02 AUDIO\r\n    INDEX 01 01:02:00\r\n"));
  EXPECT_TRUE(test::ReadFile(disc.dir / "copy.bin") == test::ReadFile(disc.dir / "hidden.bin"));
  EXPECT_EQ(ImportedLayout(cue), ImportedLayout(sheet));
  // libcdio reads the same track starts (cdrdao 1.2.4 refuses an INDEX 02 after an INDEX 00).
  if (test::Installed("cd-info")) {
    const auto info = test::Capture("cd-info --no-device-info --no-header --cue-file " +
                                    test::ShellQuoted(cue) + " 2>/dev/null");
    ASSERT_TRUE(info);
    for (const std::string line : {"  1: 00:34:00  002400 audio", "  2: 01:04:00  004650 audio"}) {
      EXPECT_NE(info->find(line), std::string::npos) << line << "\n" << *info;
    }
  }

  // Burned back disc-at-once, the copy gives the disc it was copied from.
  const std::vector<uint8_t> original = disc.Exported();
  ASSERT_EQ(disc.Run({"vdisc", "blank", disc.folder}).status, kExitOk);
  const Outcome burned =
      disc.Run({"burn", cue, "--drive", kDrive, "--method", "dao", "--no-eject"});
  ASSERT_EQ(burned.status, kExitOk) << burned.out << burned.err;
  EXPECT_TRUE(disc.Exported() == original);
  EXPECT_EQ(ImportedLayout(disc.dir / "pressed.cue"), ImportedLayout(sheet));
}

// Q analysis puts INDEX 00 where the Q data shows the next track's index 0, and a track's INDEX
// 02 and on where Q first shows them; without it, only boundaries get an INDEX 00. A catalogue
// number in Q (ADR 2) is no position: "99 00 ..." must not read as track 99, index 00.
TEST(ExplorerCli, CopyDiscFindsPregapsInTheQSubchannel) {
  Disc disc;
  PressAudio(disc);
  disc.Faults("mcn 9900000000000\n");
  const std::string cue = disc.dir / "audio.cue.out";
  Outcome copy = disc.Run({"copy-disc", "--drive", kDrive, "--output", disc.dir / "q.cue"});
  ASSERT_EQ(copy.status, kExitOk) << copy.err << copy.out;
  const std::string bin = disc.dir / "q.bin";
  EXPECT_EQ(ReadText(disc.dir / "q.cue"),
            CueOf(bin,
                  "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                  "  TRACK 02 AUDIO\r\n    INDEX 00 00:06:50\r\n    INDEX 01 00:08:50\r\n"
                  "    INDEX 02 00:11:00\r\n    INDEX 05 00:12:30\r\n"
                  "  TRACK 03 AUDIO\r\n    INDEX 00 00:14:50\r\n    INDEX 01 00:16:50\r\n"));
  EXPECT_TRUE(test::ReadFile(bin) == disc.Exported());
  EXPECT_EQ(ImportedLayout(disc.dir / "q.cue"), ImportedLayout(disc.dir / "audio.cue"));

  copy = disc.Run({"copy-disc", "--drive", kDrive, "--output", disc.dir / "noq.cue", "--no-subq"});
  ASSERT_EQ(copy.status, kExitOk) << copy.err;
  EXPECT_EQ(ReadText(disc.dir / "noq.cue"), CueOf(disc.dir / "noq.bin",
                                                  "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                                                  "  TRACK 02 AUDIO\r\n    INDEX 01 00:08:50\r\n"
                                                  "  TRACK 03 AUDIO\r\n    INDEX 01 00:16:50\r\n"));
  EXPECT_TRUE(test::ReadFile(disc.dir / "noq.bin") == test::ReadFile(bin));
}

TEST(ExplorerCli, CopyTracksOfAMixedDisc) {
  Disc disc;
  PressMixed(disc);
  const std::string base = disc.dir / "rip.iso";
  // An old, longer file of the name is not left trailing the new copy.
  const std::string iso = disc.dir / "rip T01 Mode1 2048.iso";
  test::WriteFile(iso, std::vector<uint8_t>(1000 * 2048, 0xEE));
  Outcome copy = disc.Run({"copy-tracks", "--drive", kDrive, "--output", base});
  ASSERT_EQ(copy.status, kExitOk) << copy.err << copy.out;
  // The data track ends where the audio pause that its listed size takes in begins.
  EXPECT_EQ(copy.out,
            "Reading speed set to Max\nSaving Track 1 to Mode1/2048 image file\n"
            "Read Error @ LBA 279: 05/64/00 (all hex)\n"
            "ReadShell Read Error @ LBA 300  (Try #1): 05/64/00 (all hex)\nEOT detected\n"
            "Saving Track 2 to Audio/2352 image file\nSaving Track 3 to Audio/2352 image file\n"
            "Copy successful\n");
  EXPECT_TRUE(test::ReadFile(iso) == Noise(300 * 2048, 1));
  const std::vector<uint8_t> wav = test::ReadFile(disc.dir / "rip T02 Audio 2352.wav");
  ASSERT_EQ(wav.size(), 44u + 500 * 2352);
  EXPECT_EQ(wav[40] | wav[41] << 8 | wav[42] << 16 | wav[43] << 24, 500 * 2352);
  // Track 2's row runs from its INDEX 01 to track 3's: its sound, then track 3's pause.
  std::vector<uint8_t> expected = Audio(0, 400, 2);
  const std::vector<uint8_t> pause(100 * 2352, 0);
  expected.insert(expected.end(), pause.begin(), pause.end());
  EXPECT_TRUE(std::vector<uint8_t>(wav.begin() + 44, wav.end()) == expected);

  // The data track raw, the second audio track as PCM, by list positions.
  copy = disc.Run({"copy-tracks", "--drive", kDrive, "--output", base, "--tracks", "1,3", "--mode1",
                   "2352", "--audio", "pcm"});
  ASSERT_EQ(copy.status, kExitOk) << copy.err;
  const std::vector<uint8_t> pressed = disc.Exported();
  EXPECT_TRUE(test::ReadFile(disc.dir / "rip T01 Mode1 2352.bin") ==
              std::vector<uint8_t>(pressed.begin(), pressed.begin() + 300 * 2352));
  EXPECT_TRUE(test::ReadFile(disc.dir / "rip T03 Audio 2352.pcm") ==
              std::vector<uint8_t>(pressed.begin() + 950 * 2352, pressed.end()));
  EXPECT_EQ(disc.Run({"copy-tracks", "--drive", kDrive, "--output", base, "--tracks", "4"}).status,
            kExitUsage);
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

std::vector<uint8_t> WithZeroSectors(std::vector<uint8_t> image, int from, int to) {
  std::fill(image.begin() + from * 2352, image.begin() + to * 2352, 0);
  return image;
}

uint32_t WavDataSize(const std::vector<uint8_t>& wav) {
  return static_cast<uint32_t>(wav[40] | wav[41] << 8 | wav[42] << 16 | wav[43] << 24);
}

// The last two sectors of track 2's row unreadable with each of the three end-of-track senses:
// the track copy keeps what it read and says so in its WAV header; the disc copy pads the row to
// its listed size so that track 3 stays at its INDEX 01 position.
TEST(ExplorerCli, EndOfTrackSensesEndTheTrack) {
  for (const std::string sense : {"6/3B/0F", "5/63/00", "3/06/00"}) {
    SCOPED_TRACE(sense);
    Disc disc;
    PressMixed(disc);
    const std::vector<uint8_t> pressed = disc.Exported();
    disc.Faults("unreadable 948 2 " + sense + "\n");
    const Outcome copy =
        disc.Run({"copy-tracks", "--drive", kDrive, "--output", disc.dir / "t", "--tracks", "2"});
    ASSERT_EQ(copy.status, kExitOk) << copy.err << copy.out;
    EXPECT_NE(copy.out.find("ReadShell Read Error @ LBA 948  (Try #1): "), std::string::npos);
    EXPECT_EQ(copy.out.find("(Try #2)"), std::string::npos);
    EXPECT_NE(copy.out.find("EOT detected\nCopy successful\n"), std::string::npos) << copy.out;
    EXPECT_TRUE(copy.err.empty()) << copy.err;  // no deletion question
    const std::vector<uint8_t> wav = test::ReadFile(disc.dir / "t T02 Audio 2352.wav");
    ASSERT_EQ(wav.size(), 44u + 498 * 2352);
    EXPECT_EQ(WavDataSize(wav), 498u * 2352);
    EXPECT_TRUE(std::equal(wav.begin() + 44, wav.end(), pressed.begin() + 450 * 2352));

    const Outcome whole =
        disc.Run({"copy-disc", "--drive", kDrive, "--output", disc.dir / "d.cue"});
    ASSERT_EQ(whole.status, kExitOk) << whole.err << whole.out;
    EXPECT_TRUE(test::ReadFile(disc.dir / "d.bin") == WithZeroSectors(pressed, 948, 950));
  }
}

// A sector that fails twice and then reads is recovered by both copies.
TEST(ExplorerCli, RetriesRecoverAMarginalSector) {
  Disc disc;
  PressMixed(disc);
  const std::vector<uint8_t> pressed = disc.Exported();
  disc.Faults("flaky 460 3\n");
  const Outcome copy = disc.Run({"copy-tracks", "--drive", kDrive, "--output", disc.dir / "t",
                                 "--tracks", "2", "--audio", "pcm"});
  ASSERT_EQ(copy.status, kExitOk) << copy.err;
  EXPECT_EQ(copy.out,
            "Reading speed set to Max\nSaving Track 2 to Audio/2352 image file\n"
            "Read Error @ LBA 450: 03/11/00 (all hex)\n"
            "ReadShell Read Error @ LBA 460  (Try #1): 03/11/00 (all hex)\n"
            "ReadShell Read Error @ LBA 460  (Try #2): 03/11/00 (all hex)\n"
            "Track read operation recovered\nCopy successful\n");
  EXPECT_TRUE(test::ReadFile(disc.dir / "t T02 Audio 2352.pcm") ==
              std::vector<uint8_t>(pressed.begin() + 450 * 2352, pressed.begin() + 950 * 2352));
  const Outcome whole = disc.Run({"copy-disc", "--drive", kDrive, "--output", disc.dir / "d.cue"});
  ASSERT_EQ(whole.status, kExitOk) << whole.err;
  EXPECT_TRUE(test::ReadFile(disc.dir / "d.bin") == pressed);
}

// A sector that never reads inside a track fails the copy: 10 tries in a track copy, 31 in a
// disc copy. Neither leaves a file under its name: what was read is no copy of the track.
TEST(ExplorerCli, AnUnreadableSectorFailsTheCopy) {
  Disc disc;
  PressMixed(disc);
  disc.Faults("unreadable 100\n");
  const std::string iso = disc.dir / "t T01 Mode1 2048.iso";
  Outcome copy = disc.Run(
      {"--yes", "copy-tracks", "--drive", kDrive, "--output", disc.dir / "t", "--tracks", "1"});
  EXPECT_EQ(copy.status, kExitFailed);
  for (int attempt = 1; attempt <= 10; ++attempt) {
    EXPECT_NE(copy.out.find("ReadShell Read Error @ LBA 100  (Try #" + std::to_string(attempt) +
                            "): 03/11/00 (all hex)\n"),
              std::string::npos)
        << attempt;
  }
  EXPECT_NE(copy.out.find("SubRead failed; Track read operation aborted\nCopy failed\n"),
            std::string::npos)
      << copy.out;
  EXPECT_FALSE(fs::exists(iso));

  const std::string cue = disc.dir / "d.cue";
  copy = disc.Run({"copy-disc", "--drive", kDrive, "--output", cue});
  EXPECT_EQ(copy.status, kExitFailed);
  EXPECT_EQ(copy.out,
            "Reading speed set to Max\nSaving Mode1 Track 1 to BIN file\nDisc copy failed\n");
  EXPECT_FALSE(fs::exists(cue));
  EXPECT_FALSE(fs::exists(disc.dir / "d.bin"));
}

// Track-at-once: two run-out blocks end the data track, and the link and run-in blocks of the
// next pregap follow; a drive answers them with a medium error, or some with an error of their
// own. They end the readable track (padded to the listed size); the copy does not fail.
TEST(ExplorerCli, TrackAtOnceRunOutBlocksEndTheTrack) {
  for (const std::string runOut : {"", "run-out-sense 5/64/00\nlink-sense 3/02/00\n"}) {
    SCOPED_TRACE(runOut);
    Disc disc;
    PressMixed(disc);
    const std::vector<uint8_t> pressed = disc.Exported();
    // The disc as a track-at-once recording leaves it: run-out at the data track's end, link
    // and run-in blocks at the start of track 2's pregap.
    std::string text = ReadText(disc.folder + "/disc.txt");
    const auto replace = [&text](const std::string& from, const std::string& to) {
      const size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    };
    replace("end=300 head=0 tail=0 tao=0", "end=300 head=0 tail=2 tao=1");
    replace("first=300 start=450 end=850 head=0 tail=0 tao=0",
            "first=300 start=450 end=850 head=7 tail=0 tao=1");
    WriteText(disc.folder + "/disc.txt", text);
    disc.Faults(runOut);

    const Outcome whole =
        disc.Run({"copy-disc", "--drive", kDrive, "--output", disc.dir / "d.cue"});
    ASSERT_EQ(whole.status, kExitOk) << whole.err << whole.out;
    EXPECT_TRUE(test::ReadFile(disc.dir / "d.bin") == WithZeroSectors(pressed, 298, 450));

    const Outcome track =
        disc.Run({"copy-tracks", "--drive", kDrive, "--output", disc.dir / "t", "--tracks", "1"});
    ASSERT_EQ(track.status, kExitOk) << track.err << track.out;
    EXPECT_NE(track.out.find("EOT detected"), std::string::npos);
    EXPECT_EQ(test::ReadFile(disc.dir / "t T01 Mode1 2048.iso").size(), 298u * 2048);
  }
}

// A Mode 1 track of 372 sectors, then audio whose 150-sector pause is held before track 2's
// INDEX 01 (at 522): pressed into the drive ("press"), or burned on it by a method.
void RecordDataThenAudio(Disc& disc, const std::string& method) {
  test::WriteFile(disc.dir / "data.iso", Noise(372 * 2048, 21));
  test::WriteFile(disc.dir / "a2.bin", Audio(150, 300, 22));
  const std::string cue = disc.dir / "mixed.cue";
  WriteText(cue,
            "FILE \"data.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
            "FILE \"a2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
            "    INDEX 01 00:02:00\n");
  if (method == "press") {
    disc.Press(cue);
    return;
  }
  ASSERT_EQ(RunCommand({"vdisc", "blank", disc.folder}).status, kExitOk);
  const Outcome burned =
      disc.Run({"burn", cue, "--drive", kDrive, "--method", method, "--no-eject"});
  ASSERT_EQ(burned.status, kExitOk) << burned.out << burned.err;
}

// Where a read keeps failing decides between a damaged disc and the end of a track. Only the
// two run-out blocks a track-at-once track ends in (372-373, where READ TRACK INFORMATION says
// its recording stops) end a track unread, padded in the disc copy. A block that never reads
// anywhere else - mid-track, in a track's last two blocks, in the held pause - is tried 10
// times by a track copy and 31 times by a disc copy, and then fails it, on every kind of disc.
// A track copy of the data track ends where the pause's audio blocks begin, so a fault in the
// pause fails only the disc copy.
TEST(ExplorerCli, OnlyRunOutBlocksEndATrackUnread) {
  struct Case {
    std::string method;
    std::string faults;
    int32_t discFailsAt;   // -1: the disc copy succeeds and is the disc, byte for byte
    int32_t trackFailsAt;  // -1: the copy of track 1 succeeds and is the ISO
  };
  const Case cases[] = {
      {"press", "unreadable 370 2\n", 370, 370},
      {"press", "unreadable 520 2\n", 520, -1},
      // 30 failures, then a read: the last of a disc copy's tries finds the block.
      {"press", "flaky 420 31\n", -1, -1},
      {"dao", "unreadable 420\n", 420, -1},
      {"sao", "unreadable 100\n", 100, 100},
      {"tao", "", -1, -1},
      {"tao", "unreadable 372 2\n", -1, -1},
      {"tao", "unreadable 370 2\n", 370, 370},
  };
  std::unique_ptr<Disc> disc;
  std::string method;
  std::vector<uint8_t> image;  // the disc's program area as the drive exports it
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + ": " + c.faults);
    if (c.method != method) {
      method = c.method;
      disc = std::make_unique<Disc>();
      ASSERT_NO_FATAL_FAILURE(RecordDataThenAudio(*disc, method));
      image = disc->Exported();
    }
    disc->Faults(c.faults);
    const std::string name = std::to_string(++n);

    const Outcome whole =
        disc->Run({"copy-disc", "--drive", kDrive, "--output", disc->dir / ("d" + name + ".cue")});
    if (c.discFailsAt < 0) {
      ASSERT_EQ(whole.status, kExitOk) << whole.err << whole.out;
      EXPECT_TRUE(test::ReadFile(disc->dir / ("d" + name + ".bin")) == image);
    } else {
      EXPECT_EQ(whole.status, kExitFailed);
      EXPECT_TRUE(whole.out.ends_with("Saving Mode1 Track 1 to BIN file\nDisc copy failed\n"))
          << whole.out;
    }

    const std::string base = disc->dir / ("t" + name);
    const Outcome track =
        disc->Run({"--yes", "copy-tracks", "--drive", kDrive, "--output", base, "--tracks", "1"});
    const std::string iso = base + " T01 Mode1 2048.iso";
    if (c.trackFailsAt < 0) {
      ASSERT_EQ(track.status, kExitOk) << track.err << track.out;
      EXPECT_TRUE(track.out.ends_with("EOT detected\nCopy successful\n")) << track.out;
      EXPECT_TRUE(test::ReadFile(iso) == test::ReadFile(disc->dir / "data.iso"));
    } else {
      EXPECT_EQ(track.status, kExitFailed);
      EXPECT_TRUE(track.out.ends_with("ReadShell Read Error @ LBA " +
                                      std::to_string(c.trackFailsAt) +
                                      "  (Try #10): 03/11/00 (all hex)\n"
                                      "SubRead failed; Track read operation aborted\n"
                                      "Copy failed\n"))
          << track.out;
      EXPECT_NE(track.err.find("Do you wish to delete remnants of " + iso + "?"), std::string::npos)
          << track.err;
      EXPECT_FALSE(fs::exists(iso));
      EXPECT_FALSE(fs::exists(iso + ".part"));
    }
  }

  // Answered No, the question keeps what was read beside the track's name, never under it.
  const std::string base = disc->dir / "kept";
  const Outcome kept =
      disc->Run({"copy-tracks", "--drive", kDrive, "--output", base, "--tracks", "1"});
  EXPECT_EQ(kept.status, kExitFailed);
  const std::string iso = base + " T01 Mode1 2048.iso";
  EXPECT_FALSE(fs::exists(iso));
  EXPECT_TRUE(kept.out.ends_with("The partial copy is kept as " + iso + ".part\nCopy failed\n"))
      << kept.out;
  std::vector<uint8_t> read = test::ReadFile(disc->dir / "data.iso");
  read.resize(size_t{370} * 2048);
  EXPECT_TRUE(test::ReadFile(iso + ".part") == read);
}

// A CD-ROM XA track before audio (the layout of many game discs), copied as 2336-byte Mode 2:
// no expected sector type takes both forms, so the pause shows itself by the size of its blocks
// and ends the track there.
TEST(ExplorerCli, AnXaTrackEndsWhereTheAudioPauseBegins) {
  Disc disc;
  test::WriteFile(disc.dir / "data.m2", Noise(300 * 2336, 8));
  test::WriteFile(disc.dir / "a2.bin", Audio(150, 300, 9));
  WriteText(disc.dir / "xa.cue",
            "FILE \"data.m2\" BINARY\n  TRACK 01 MODE2/2336\n    INDEX 01 00:00:00\n"
            "FILE \"a2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
            "    INDEX 01 00:02:00\n");
  disc.Press(disc.dir / "xa.cue");
  const Outcome copy = disc.Run({"copy-tracks", "--drive", kDrive, "--output", disc.dir / "t",
                                 "--tracks", "1", "--mode2", "2336"});
  ASSERT_EQ(copy.status, kExitOk) << copy.err << copy.out;
  EXPECT_NE(copy.out.find("EOT detected\nCopy successful\n"), std::string::npos) << copy.out;
  const std::vector<uint8_t> pressed = disc.Exported();
  const std::vector<uint8_t> iso = test::ReadFile(disc.dir / "t T01 Mode2 2336.bin");
  ASSERT_EQ(iso.size(), 300u * 2336);
  for (size_t sector = 0; sector < 300; ++sector) {
    ASSERT_TRUE(std::equal(iso.begin() + sector * 2336, iso.begin() + (sector + 1) * 2336,
                           pressed.begin() + sector * 2352 + 16))
        << sector;
  }
}

// Ctrl-C is Cancel: the copy stops and leaves no file under the names it was writing.
TEST(ExplorerCli, InterruptCancelsTheCopy) {
  Disc disc;
  PressMixed(disc);
  ClearInterrupt();
  InstallInterruptHandler();
  ASSERT_TRUE(test::PressCtrlC());
  const std::string cue = disc.dir / "d.cue";
  Outcome copy = disc.Run({"copy-disc", "--drive", kDrive, "--output", cue});
  EXPECT_EQ(copy.status, kExitCancelled);
  EXPECT_NE(copy.out.find("Disc copy cancelled\n"), std::string::npos) << copy.out;
  EXPECT_FALSE(fs::exists(cue));
  EXPECT_FALSE(fs::exists(disc.dir / "d.bin"));

  copy = disc.Run({"copy-tracks", "--drive", kDrive, "--output", disc.dir / "t"});
  EXPECT_EQ(copy.status, kExitCancelled);
  EXPECT_NE(copy.out.find("Copy cancelled\n"), std::string::npos) << copy.out;
  EXPECT_FALSE(fs::exists(disc.dir / "t T01 Mode1 2048.iso"));
  ClearInterrupt();
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

using test::Installed;
std::optional<std::string> CommandOutput(const std::string& command) {
  return test::Capture(command);
}

// Other programs read the copy's cue sheet as they read the pressed disc's: cuetools sees the
// same track breaks, libcdio the same tracks and lead-out.
TEST(ExplorerCli, OtherToolsReadTheDiscCopy) {
  if (!Installed("cuebreakpoints") || !Installed("cd-info")) {
    GTEST_SKIP() << "cuetools or libcdio-utils is not installed";
  }
  Disc disc;
  PressMixed(disc);
  // Copied into a folder of its own, then moved with its BIN: the sheet names the BIN beside it.
  std::filesystem::create_directory(disc.dir / "copy");
  ASSERT_EQ(
      disc.Run({"copy-disc", "--drive", kDrive, "--output", disc.dir / "copy/copy.cue"}).status,
      kExitOk);
  std::filesystem::rename(disc.dir / "copy", disc.dir / "moved");
  const std::string cue = disc.dir / "moved/copy.cue";
  EXPECT_EQ(ReadText(cue).rfind("FILE \"copy.bin\" BINARY\r\n", 0), 0u) << ReadText(cue);
  disc.Exported();
  EXPECT_EQ(ImportedLayout(cue), ImportedLayout(disc.dir / "pressed.cue"));
  const auto breaks = CommandOutput("cuebreakpoints '" + cue + "'");
  ASSERT_TRUE(breaks);
  EXPECT_EQ(*breaks, "0:06.00\n0:12.50\n");
  EXPECT_EQ(breaks,
            CommandOutput("cuebreakpoints '" + std::string(disc.dir / "pressed.cue") + "'"));
  const auto gaps = CommandOutput("cuebreakpoints --prepend-gaps '" + cue + "'");
  ASSERT_TRUE(gaps);
  EXPECT_EQ(*gaps, "0:04.00\n0:11.25\n");

  const auto info = CommandOutput("cd-info --no-device-info --no-header --cue-file '" + cue + "'");
  ASSERT_TRUE(info);
  for (const std::string line : {"  1: 00:02:00  000000 data", "  2: 00:08:00  000450 audio",
                                 "  3: 00:14:50  000950 audio", "170: 00:19:25  001300 leadout"}) {
    EXPECT_NE(info->find(line), std::string::npos) << line << "\n" << *info;
  }
  // cdrdao opens the files a sheet names from where it runs: the sheet's folder, as its users do.
  if (Installed("cdrdao")) {
    const auto toc = CommandOutput("cd " + test::ShellQuoted(disc.dir / "moved") +
                                   " && cdrdao show-toc copy.cue 2>/dev/null");
    ASSERT_TRUE(toc);
    for (const std::string line :
         {"START  00:00:00(     0)", "START  00:06:00(   450)", "START  00:12:50(   950)"}) {
      EXPECT_NE(toc->find(line), std::string::npos) << line << "\n" << *toc;
    }
  }
}

}  // namespace
}  // namespace kl
