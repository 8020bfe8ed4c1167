// Mode 2 tracks as files other tools open: a CD-ROM XA track of Form 1 sectors holding an ISO
// made by genisoimage, copied from the emulated drive and chunked from its BIN/CUE with
// --mode2 2048, must give that ISO back byte for byte, which isoinfo and 7z then read; raw and
// 2336-byte sectors are ".bin"; a 2336-byte source converts to every size; a track holding Form 2
// sectors is refused for an ISO with their count and no file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "formats/edc_ecc.h"
#include "formats/mode2_files.h"
#include "support/audio_samples.h"
#include "support/cli_run.h"
#include "support/other_tools.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::Capture;
using test::Outcome;
using test::RunCommand;
using test::ShellQuoted;

constexpr const char* kDrive = "00:00";
constexpr int kForm2Sectors = 3;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Cue(const std::string& file, const std::string& mode) {
  return "FILE \"" + file + "\" BINARY\n  TRACK 01 " + mode + "\n    INDEX 01 00:00:00\n";
}

// The bytes [from, from + length) of each `bps`-byte sector, back to back.
Bytes Cut(const Bytes& data, int bps, int from, int length) {
  Bytes out;
  for (size_t s = 0; (s + 1) * bps <= data.size(); ++s) {
    out.insert(out.end(), data.begin() + s * bps + from, data.begin() + s * bps + from + length);
  }
  return out;
}

// An ISO 9660 image from genisoimage, and the CD-ROM XA track that carries it in Form 1 sectors
// from LBA 0: raw (xa.bin, MODE2/2352) and from the subheader on (xa.m2, MODE2/2336). The
// "form2" variant has its last sectors in Form 2, as a video or audio stream would be.
struct XaImage {
  test::TempDir dir;
  Bytes readme;
  Bytes data = test::Noise(700000, 21);
  Bytes iso;
  Bytes raw;
  Bytes raw2;  // with Form 2 sectors

  bool Make() {
    fs::create_directories(dir / "files");
    const std::string text = "A CD-ROM XA disc whose files ISO tools must read.\n";
    readme.assign(text.begin(), text.end());
    test::WriteFile(dir / "files/README.TXT", readme);
    test::WriteFile(dir / "files/DATA.BIN", data);
    if (!Capture("genisoimage -quiet -V KESTRAL_XA -o " + ShellQuoted(dir / "disc.iso") + " " +
                 ShellQuoted(dir / "files") + " 2>&1")) {
      return false;
    }
    iso = test::ReadFile(dir / "disc.iso");
    raw = Wrap(0);
    raw2 = Wrap(kForm2Sectors);
    test::WriteFile(dir / "xa.bin", raw);
    test::WriteFile(dir / "xa.m2", Cut(raw, 2352, 16, 2336));
    test::WriteFile(dir / "xa2.bin", raw2);
    test::WriteFile(dir / "xa2.m2", Cut(raw2, 2352, 16, 2336));
    WriteText(dir / "xa.cue", Cue("xa.bin", "MODE2/2352"));
    WriteText(dir / "xa-2336.cue", Cue("xa.m2", "MODE2/2336"));
    WriteText(dir / "xa2.cue", Cue("xa2.bin", "MODE2/2352"));
    WriteText(dir / "xa2-2336.cue", Cue("xa2.m2", "MODE2/2336"));
    return true;
  }

  // The ISO's sectors as Form 1 data sectors (submode 08h), the last `form2` of them Form 2.
  Bytes Wrap(int form2) const {
    const int sectors = static_cast<int>(iso.size() / 2048);
    Bytes out(static_cast<size_t>(sectors) * 2352);
    Bytes mode2(2336);
    for (int s = 0; s < sectors; ++s) {
      const bool isForm2 = s >= sectors - form2;
      const uint8_t sub[4] = {0, 0, static_cast<uint8_t>(isForm2 ? 0x20 : 0x08), 0};
      std::memcpy(mode2.data(), sub, 4);
      std::memcpy(mode2.data() + 4, sub, 4);
      std::memcpy(mode2.data() + 8, iso.data() + static_cast<size_t>(s) * 2048, 2048);
      EncodeMode2Sector(mode2.data(), s, out.data() + static_cast<size_t>(s) * 2352);
    }
    return out;
  }

  // A disc of the cue sheet in the emulated drive, and that drive's arguments.
  std::vector<std::string> Pressed(const std::string& cue) {
    const std::string folder = dir / ("disc-" + fs::path(cue).stem().string());
    EXPECT_EQ(RunCommand({"vdisc", "blank", folder}).status, kExitOk);
    const Outcome pressed = RunCommand({"vdisc", "insert", folder, cue});
    EXPECT_EQ(pressed.status, kExitOk) << pressed.err;
    return {"--virtual-drive", folder};
  }
};

Outcome RunOn(std::vector<std::string> args, const std::vector<std::string>& drive) {
  args.insert(args.begin(), drive.begin(), drive.end());
  return RunCommand(args);
}

// What isoinfo and 7z make of an image: both list the files, and both give back their bytes.
void ExpectIsoToolsRead(const XaImage& image, const std::string& isoName) {
  const std::string quoted = ShellQuoted(isoName);
  const auto listing = Capture("isoinfo -l -i " + quoted);
  ASSERT_TRUE(listing.has_value()) << isoName;
  EXPECT_NE(listing->find("README.TXT"), std::string::npos) << *listing;
  EXPECT_NE(listing->find("DATA.BIN"), std::string::npos) << *listing;
  const auto data = Capture("isoinfo -i " + quoted + " -x '/DATA.BIN;1'");
  ASSERT_TRUE(data.has_value());
  EXPECT_TRUE(Bytes(data->begin(), data->end()) == image.data);
  if (!test::Installed("7z")) return;
  const auto sevenZip = Capture("7z l " + quoted);
  ASSERT_TRUE(sevenZip.has_value()) << isoName;
  EXPECT_NE(sevenZip->find("DATA.BIN"), std::string::npos) << *sevenZip;
  const auto readme = Capture("7z e -so " + quoted + " README.TXT 2>/dev/null");
  ASSERT_TRUE(readme.has_value());
  EXPECT_TRUE(Bytes(readme->begin(), readme->end()) == image.readme);
}

bool ToolsMissing() {
  return !test::Installed("genisoimage") || !test::Installed("isoinfo");
}

// The XA disc in the emulated drive: --mode2 2048 copies the ISO that was pressed, which the ISO
// tools open; the default copy keeps raw sectors, named as such.
TEST(Mode2FilesCli, CopyTracksGivesTheIsoOfAnXaTrack) {
  if (ToolsMissing()) GTEST_SKIP() << "genisoimage or isoinfo is not installed";
  XaImage image;
  ASSERT_TRUE(image.Make());
  const auto drive = image.Pressed(image.dir / "xa.cue");
  const std::string base = image.dir / "rip.iso";
  Outcome copy =
      RunOn({"copy-tracks", "--drive", kDrive, "--output", base, "--mode2", "2048"}, drive);
  ASSERT_EQ(copy.status, kExitOk) << copy.err << copy.out;
  EXPECT_EQ(copy.out,
            "Reading speed set to Max\nSaving Track 1 to Mode2/2048 image file\nCopy successful\n");
  const std::string iso = image.dir / "rip T01 Mode2 2048.iso";
  EXPECT_TRUE(test::ReadFile(iso) == image.iso);
  ExpectIsoToolsRead(image, iso);

  copy = RunOn({"copy-tracks", "--drive", kDrive, "--output", base}, drive);
  ASSERT_EQ(copy.status, kExitOk) << copy.err << copy.out;
  EXPECT_TRUE(test::ReadFile(image.dir / "rip T01 Mode2 2352.bin") == image.raw);
  EXPECT_FALSE(fs::exists(image.dir / "rip T01 Mode2 2352.iso"));
}

// Every choice of --mode2 from a raw and from a 2336-byte source: the ISO, the sectors from the
// subheader on, and raw sectors, whose sync and header a 2336-byte source is given.
TEST(Mode2FilesCli, ChunkConvertsBothSourcesToEverySize) {
  if (ToolsMissing()) GTEST_SKIP() << "genisoimage or isoinfo is not installed";
  XaImage image;
  ASSERT_TRUE(image.Make());
  const Bytes cooked = Cut(image.raw, 2352, 16, 2336);
  struct Case {
    std::string cue;
    std::string mode2;
    std::string sourceBps;
    std::string file;
    const Bytes& bytes;
  };
  const Case cases[] = {
      {"xa.cue", "2048", "2352", "c T01 Mode2 2048.iso", image.iso},
      {"xa.cue", "2336", "2352", "c T01 Mode2 2336.bin", cooked},
      {"xa.cue", "2352", "2352", "c T01 Mode2 2352.bin", image.raw},
      {"xa-2336.cue", "2048", "2336", "c T01 Mode2 2048.iso", image.iso},
      {"xa-2336.cue", "2336", "2336", "c T01 Mode2 2336.bin", cooked},
      {"xa-2336.cue", "2352", "2336", "c T01 Mode2 2352.bin", image.raw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cue + " --mode2 " + c.mode2);
    const std::string file = image.dir / c.file;
    fs::remove(file);
    const Outcome chunk =
        RunCommand({"chunk", image.dir / c.cue, "--output", image.dir / "c", "--mode2", c.mode2});
    ASSERT_EQ(chunk.status, kExitOk) << chunk.err << chunk.out;
    EXPECT_EQ(chunk.out, "Converting Mode2/" + c.sourceBps + " Track 1 --> Mode2/" + c.mode2 +
                             "\nConversion complete\n");
    EXPECT_TRUE(test::ReadFile(file) == c.bytes) << c.file;
  }
  ExpectIsoToolsRead(image, image.dir / "c T01 Mode2 2048.iso");
}

// A track with Form 2 sectors has no ISO to give: each way of asking for one says how many
// sectors stand in the way and leaves no file that could pass for the image.
TEST(Mode2FilesCli, Form2SectorsRefuseTheIso) {
  if (ToolsMissing()) GTEST_SKIP() << "genisoimage or isoinfo is not installed";
  XaImage image;
  ASSERT_TRUE(image.Make());
  const auto drive = image.Pressed(image.dir / "xa2.cue");
  const std::string refused = Form2SectorsRefusedText(1, kForm2Sectors) + "\n";
  const std::string iso = image.dir / "o T01 Mode2 2048.iso";
  const std::vector<std::vector<std::string>> runs = {
      {"chunk", image.dir / "xa2.cue", "--output", image.dir / "o", "--mode2", "2048"},
      {"chunk", image.dir / "xa2-2336.cue", "--output", image.dir / "o", "--mode2", "2048"},
      {"copy-tracks", "--drive", kDrive, "--output", image.dir / "o", "--mode2", "2048"},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    const Outcome outcome = RunOn(args, args[0] == "chunk" ? std::vector<std::string>{} : drive);
    EXPECT_EQ(outcome.status, kExitFailed) << outcome.out << outcome.err;
    EXPECT_NE(outcome.out.find(refused), std::string::npos) << outcome.out;
    EXPECT_FALSE(fs::exists(iso));
  }
  // Kept whole, the same track copies as it is.
  const Outcome whole = RunOn(
      {"copy-tracks", "--drive", kDrive, "--output", image.dir / "o", "--mode2", "2336"}, drive);
  EXPECT_EQ(whole.status, kExitOk) << whole.out << whole.err;
  EXPECT_TRUE(test::ReadFile(image.dir / "o T01 Mode2 2336.bin") ==
              Cut(image.raw2, 2352, 16, 2336));
}

// A 2336-byte track made raw carries the address the layout burns it at: past a Mode 1 track and
// the pregap the change of mode takes, its sectors are those the burned disc gives back.
TEST(Mode2FilesCli, ARawTrackFromA2336SourceIsTheBurnedOne) {
  if (ToolsMissing()) GTEST_SKIP() << "genisoimage or isoinfo is not installed";
  XaImage image;
  ASSERT_TRUE(image.Make());
  test::WriteFile(image.dir / "m1.iso", test::Noise(300 * 2048, 22));
  WriteText(image.dir / "two.cue",
            "FILE \"m1.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
            "FILE \"xa.m2\" BINARY\n  TRACK 02 MODE2/2336\n    INDEX 01 00:00:00\n");
  const std::vector<std::string> drive = {"--virtual-drive", image.dir / "burned"};
  const Outcome burn =
      RunOn({"burn", image.dir / "two.cue", "--drive", kDrive, "--method", "dao"}, drive);
  ASSERT_EQ(burn.status, kExitOk) << burn.out << burn.err;
  const Outcome copy = RunOn(
      {"copy-tracks", "--drive", kDrive, "--output", image.dir / "disc", "--tracks", "2"}, drive);
  ASSERT_EQ(copy.status, kExitOk) << copy.out << copy.err;
  const Outcome chunk = RunCommand({"chunk", image.dir / "two.cue", "--output", image.dir / "file",
                                    "--tracks", "2", "--mode2", "2352"});
  ASSERT_EQ(chunk.status, kExitOk) << chunk.out << chunk.err;
  const Bytes burned = test::ReadFile(image.dir / "disc T02 Mode2 2352.bin");
  ASSERT_EQ(burned.size(), image.raw.size());
  EXPECT_TRUE(test::ReadFile(image.dir / "file T02 Mode2 2352.bin") == burned);
  EXPECT_NE(burned, image.raw);  // the addresses differ from a track at LBA 0
}

}  // namespace
}  // namespace kl
