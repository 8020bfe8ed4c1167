/*
 * Runs the layout, verify and chunk commands through RunCommand on small images in temporary
 * folders, and checks exit status, printed text and written files. Mode1Image makes valid data
 * sectors, WriteText puts a cue sheet beside an image, and Disc joins both with audio for the
 * tests that need a mixed disc. Sizes are in sectors of 2352 bytes, and cue times count 75 sectors
 * a second. The tests share no files, but an interrupt outlives the command it stops, so the test
 * that raises one also clears it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/cli/cli.h"
#include "app/cli/interrupt.h"
#include "app/cli/layout_commands.h"
#include "formats/cue.h"
#include "formats/edc_ecc.h"
#include "formats/windows_wav.h"
#include "layout/layout_texts.h"
#include "support/cli_run.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

using test::Outcome;
using test::RunCommand;

// Byte i of sector s is (s + i) mod 256, so neighbouring sectors differ and a sector read from the
// wrong place shows up in a comparison. The encoder adds the rest of the 2352 bytes, which lets
// verify pass on an undamaged image.
Bytes Mode1Image(int sectors) {
  Bytes image(static_cast<size_t>(sectors) * 2352);
  Bytes user(2048);
  for (int s = 0; s < sectors; ++s) {
    for (int i = 0; i < 2048; ++i) user[i] = static_cast<uint8_t>(s + i);
    EncodeMode1Sector(user.data(), s, image.data() + static_cast<size_t>(s) * 2352);
  }
  return image;
}

void WriteText(const std::string& path, const std::string& text) {
  test::WriteFile(path, Bytes(text.begin(), text.end()));
}

// A raw BIN/CUE with a Mode 1 track of 300 sectors and an audio track with an INDEX 00.
struct Disc {
  // Must stay the first member: the initializer of cue already uses the folder, and members are
  // initialized in order of declaration.
  test::TempDir dir;
  std::string cue = dir / "disc.cue";
  Bytes data = Mode1Image(300);
  Bytes audio = Bytes(700 * 2352, 0x21);

  Disc() {
    Bytes bin = data;
    bin.insert(bin.end(), audio.begin(), audio.end());
    test::WriteFile(dir / "disc.bin", bin);
    // INDEX 00 at 00:04:00 is sector 4 * 75 = 300, just where the data ends, and INDEX 01 at
    // 00:06:00 is sector 450. Track 2 therefore has a pregap of 150 sectors inside its 700.
    // Changing the size of data or audio means changing these times and the expected rows.
    WriteText(cue,
              "REM made by hand\r\nFILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n"
              "    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:04:00\r\n"
              "    INDEX 01 00:06:00\r\n");
  }
};

TEST(LayoutCli, LayoutPrintsRowsDiscTypeAndTotals) {
  Disc disc;
  const TWavHeader header = BuildWavHeader(44100, 16, 23520);
  Bytes wav(header.begin(), header.end());
  // 23520 bytes are 10 sectors of 2352, after a header of 44 bytes.
  wav.resize(44 + 23520, 0x10);
  test::WriteFile(disc.dir / "song.WAV", wav);
  const Outcome outcome = RunCommand({"layout", disc.cue, disc.dir / "song.WAV"});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_EQ(outcome.err, "");
  // Track 2's size includes its pregap, which lies in the file, while track 1's 150 come on top:
  // 150 + 300 + 700 + 300 = 1450. Megabytes are rounded to the nearest, so 700 sectors, about 1.6
  // MB, show as 2 and the WAV as 0.
  EXPECT_EQ(outcome.out,
            "Track\tMode\tPregap\tPostgap\tSize (MB)\tSize (Sec)\tSource BPS\tSource Filename\n"
            "1\tMode1\t150\t0\t1\t300\t2352\tdisc.bin\n"
            "2\tAudio\t150\t0\t2\t700\t2352\tdisc.bin\n"
            "3\tAudio\t0\t0\t0\t10\t2352\tsong.WAV\n"
            "DiscType: CD-DA or CD-ROM\n"
            "Total Size: 3 MB\n"
            "Total Sectors: 1450\n");  // the WAV's 10 sectors burned as 300
}

// The question of a BIN dropped without its sheet is printed and answered No, unless --yes.
TEST(LayoutCli, QuestionsAreAnsweredNoUnlessYes) {
  Disc disc;
  const std::string bin = disc.dir / "disc.bin";
  Outcome outcome = RunCommand({"layout", bin});
  EXPECT_EQ(outcome.status, kExitFailed);
  EXPECT_EQ(outcome.err, BinFileQuestion(bin) + " [Yes/No] No\n");
  EXPECT_NE(outcome.out.find("Total Sectors: 0\n"), std::string::npos);
  outcome = RunCommand({"--yes", "layout", bin});
  EXPECT_EQ(outcome.status, kExitOk);
  // Without a sheet the whole file is taken as one audio track of 300 + 700 = 1000 sectors, the
  // Mode 1 part included.
  EXPECT_NE(outcome.out.find("1\tAudio\t150\t0\t2\t1000\t2352\tdisc.bin\n"), std::string::npos);

  outcome = RunCommand({"verify", bin});  // nothing imported: nothing to verify
  EXPECT_EQ(outcome.status, kExitFailed);
  EXPECT_EQ(outcome.out, "");
}

TEST(LayoutCli, VerifyLogsTheScanAndFailsOnFaults) {
  Disc disc;
  Outcome outcome = RunCommand({"verify", disc.cue});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_EQ(outcome.out,
            "Checking Mode1/2352 Track 1\nSkipping Audio/2352 Track 2\n\n"
            "Verification complete (No errors found)\n");

  Bytes bin = test::ReadFile(disc.dir / "disc.bin");
  // Byte 500 lies in the user data, bytes 16 to 2063 of a sector, which the EDC and both ECC
  // parities cover. One flipped bit thus gives all three errors for sector 42.
  bin[42 * 2352 + 500] ^= 0x80;
  test::WriteFile(disc.dir / "disc.bin", bin);
  outcome = RunCommand({"verify", disc.cue, "--tracks", "1"});
  EXPECT_EQ(outcome.status, kExitFailed);
  EXPECT_EQ(outcome.out,
            "Checking Mode1/2352 Track 1\n"
            "-M1 EDC error detected in sector offset 42\n"
            "-M1 ECC_P error detected in sector offset 42\n"
            "-M1 ECC_Q error detected in sector offset 42\n"
            "At least 1 corrupt sector has been detected in this track\n\n"
            "Verification failed due to error\n"
            "Burn or BINChunk this BIN/CUE at your own risk\n");

  // The damage is still on disk, but it is in track 1, which this list leaves out, so the status
  // is success again. Only the first 29 characters, the skip line and the blank line after it, are
  // compared.
  outcome = RunCommand({"verify", disc.cue, "--tracks", "2"});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_EQ(outcome.out.substr(0, 29), "Skipping Audio/2352 Track 2\n\n");
}

// A mode the program cannot write is refused as the sheet is imported, naming its line, rather
// than taken in and burned as something else.
TEST(LayoutCli, ACueSheetModeTheProgramCannotWriteIsRefused) {
  test::TempDir dir;
  test::WriteFile(dir / "karaoke.bin", Bytes(30 * 2352, 0x5A));
  const std::string cue = dir / "karaoke.cue";
  WriteText(cue,
            "FILE karaoke.bin BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
            "  TRACK 02 CDG\n    INDEX 01 00:00:10\n");
  for (const char* command : {"layout", "verify"}) {
    SCOPED_TRACE(command);
    const Outcome outcome = RunCommand({command, cue});
    EXPECT_EQ(outcome.status, kExitFailed);
    EXPECT_EQ(outcome.err, CueSheetErrorText(cue, 4, "TRACK 02 CDG", kCueModeNotWritable) + "\n");
    // Track 1 is a valid audio track, yet no row may name the file: one bad track refuses the
    // whole sheet.
    EXPECT_EQ(outcome.out.find("karaoke.bin"), std::string::npos);
  }
}

// EAC's sheets of one file per track that leave each gap at the end of the previous file: the
// gap is the next track's, shown as its pregap and counted in its size.
TEST(LayoutCli, AGapLeftInThePreviousFileBelongsToItsTrack) {
  test::TempDir dir;
  test::WriteFile(dir / "01 - Intro.bin", Bytes(400 * 2352, 0x11));
  test::WriteFile(dir / "02 - Song.bin", Bytes(500 * 2352, 0x22));
  const std::string cue = dir / "album.cue";
  // INDEX 00 of track 2 is at sector 300 of a 400-sector file, so the last 100 sectors are its
  // gap. Track 1 keeps 300 and track 2 has 100 + 500 = 600. The sheet also starts with a UTF-8
  // byte order mark, which must not spoil its first line.
  WriteText(cue,
            "\xEF\xBB\xBFREM COMMENT \"ExactAudioCopy v1.6\"\r\nFILE \"01 - Intro.bin\" BINARY\r\n"
            "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n"
            "    INDEX 00 00:04:00\r\nFILE \"02 - Song.bin\" BINARY\r\n    INDEX 01 00:00:00\r\n");
  const Outcome outcome = RunCommand({"layout", cue});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            "Track\tMode\tPregap\tPostgap\tSize (MB)\tSize (Sec)\tSource BPS\tSource Filename\n"
            "1\tAudio\t150\t0\t1\t300\t2352\t01 - Intro.bin\n"
            "2\tAudio\t100\t0\t1\t600\t2352\t02 - Song.bin\n"
            "DiscType: CD-DA or CD-ROM\n"
            "Total Size: 2 MB\n"
            "Total Sectors: 1050\n");
}

TEST(LayoutCli, TrackListsOutsideTheLayoutAreUsageErrors) {
  Disc disc;
  // The disc has tracks 1 and 2. Besides numbers out of range, the list covers empty entries,
  // signs and a zero-padded 1, which is refused although its value would fit. Empty stdout shows
  // that no scan began.
  for (const std::string list : {"3", "0", "1,", "x", "1,,2", "", "+1", "-1", "0000001"}) {
    SCOPED_TRACE(list);
    const Outcome outcome = RunCommand({"verify", disc.cue, "--tracks", list});
    EXPECT_EQ(outcome.status, kExitUsage);
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(RunCommand({"chunk", disc.cue}).status, kExitUsage);  // --output is required
  EXPECT_EQ(RunCommand({"chunk", disc.cue, "--output", "x", "--mode1", "2336"}).status, kExitUsage);
}

TEST(LayoutCli, ChunkWritesTheTracks) {
  Disc disc;
  const std::string base = disc.dir / "out.bin";
  Outcome outcome = RunCommand({"chunk", disc.cue, "--output", base, "--audio", "pcm"});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_EQ(outcome.out,
            "Converting Mode1/2352 Track 1 --> Mode1/2048\n"
            "Converting Audio/2352 Track 2 --> Audio/2352\n"
            "Conversion complete\n");
  Bytes cooked;
  for (int s = 0; s < 300; ++s) {
    // Skips the 12 sync and 4 header bytes of a raw sector and takes the 2048 user bytes that
    // follow, up to offset 2064.
    cooked.insert(cooked.end(), disc.data.begin() + s * 2352 + 16,
                  disc.data.begin() + s * 2352 + 2064);
  }
  EXPECT_TRUE(test::ReadFile(disc.dir / "out T01 Mode1 2048.iso") == cooked);
  // All 700 sectors are expected, so the pregap is written with its track. The ".bin" of the base
  // name is dropped before the track suffix is added.
  EXPECT_TRUE(test::ReadFile(disc.dir / "out T02 Audio 2352.pcm") == disc.audio);

  outcome = RunCommand({"chunk", disc.cue, "--output", base, "--mode1", "2352", "--tracks", "1"});
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_TRUE(test::ReadFile(disc.dir / "out T01 Mode1 2352.bin") == disc.data);
  // The first run wrote track 2 as .pcm, so a .wav here could only come from the second run, which
  // asked for track 1 alone.
  EXPECT_FALSE(fs::exists(disc.dir / "out T02 Audio 2352.wav"));
}

// Ctrl-C is the Cancel button: the operation ends through its own cancel path, exit status 3.
TEST(LayoutCli, InterruptCancels) {
  test::TempDir dir;
  const int sectors = 2 * kChunkBlockSectors;
  test::WriteFile(dir / "big.bin", Mode1Image(sectors));
  WriteText(dir / "big.cue", "FILE big.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
  ClearInterrupt();
  // The handler has to be in place before the key press, since the default action of an interrupt
  // signal ends the process, here the whole test program.
  InstallInterruptHandler();
  ASSERT_TRUE(test::PressCtrlC());
  Outcome outcome = RunCommand({"verify", dir / "big.cue"});
  EXPECT_EQ(outcome.status, kExitCancelled);
  EXPECT_EQ(outcome.out, "Checking Mode1/2352 Track 1\n\nVerification cancelled\n");

  // There is no second key press: the interrupt raised above is still pending and cancels this
  // command too.
  outcome = RunCommand({"chunk", dir / "big.cue", "--output", dir / "c"});
  EXPECT_EQ(outcome.status, kExitCancelled);
  const std::string name = dir / "c T01 Mode1 2048.iso";
  EXPECT_EQ(outcome.out, "Converting Mode1/2352 Track 1 --> Mode1/2048\n" + name +
                             " deleted\nConversion cancelled\n");
  EXPECT_FALSE(fs::exists(name));
  // Left set, the interrupt would cancel commands run by later tests in the same process.
  ClearInterrupt();
}

}  // namespace
}  // namespace kl
