// Pressing discs from images and exporting them again: what was in the image is what READ TOC
// and READ CD give back, Q sub-channel included, and what export writes; a press that cannot
// finish leaves the disc that was there.
#include <array>
#include <fstream>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "scsi/mmc_commands.h"
#include "support/fake_clock.h"
#include "support/scripted_ui_services.h"
#include "vdrive/disc_codes.h"
#include "vdrive/disc_image.h"
#include "vdrive/sector_build.h"
#include "vdrive_support.h"

namespace kl::test {
namespace {

// A Mode 1 track of 300 sectors, then an audio track whose file holds a 150-sector INDEX 00,
// then an audio track with a generated 2-second PREGAP.
constexpr char kSheet[] =
    "FILE \"image.bin\" BINARY\r\n"
    "  TRACK 01 MODE1/2352\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    INDEX 00 00:04:00\r\n"
    "    INDEX 01 00:06:00\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    PREGAP 00:02:00\r\n"
    "    INDEX 01 00:10:00\r\n";
constexpr int32_t kImageSectors = 1050;

std::vector<uint8_t> ImageSector(int32_t position) {
  std::vector<uint8_t> sector(2352);
  if (position < 300) {
    std::vector<uint8_t> user(2048);
    for (int i = 0; i < 2048; ++i) user[i] = static_cast<uint8_t>(position + i);
    EncodeMode1Sector(user.data(), position, sector.data());
  } else {
    for (int i = 0; i < 2352; ++i) sector[i] = static_cast<uint8_t>(position * 13 + i);
  }
  return sector;
}

// Disc address of an image sector: track 3's generated pregap moves it by 150.
int32_t DiscAddress(int32_t position) {
  return position < 750 ? position : position + 150;
}

std::vector<uint8_t> QOf(const uint8_t* sub) {
  vdrive::QFrame q;
  SubQFromPw(sub, q);
  return std::vector<uint8_t>(q, q + 12);
}

class DiscImageTest : public DriveFixture {
 protected:
  void SetUp() override {}  // the drive is opened once the disc is in

  void PressSheet(const std::string& sheet = kSheet) {
    std::ofstream bin(dir_ / "image.bin", std::ios::binary);
    for (int32_t p = 0; p < kImageSectors; ++p) {
      const std::vector<uint8_t> sector = ImageSector(p);
      bin.write(reinterpret_cast<const char*>(sector.data()), 2352);
    }
    bin.close();
    std::ofstream(dir_ / "image.cue", std::ios::binary) << sheet;
    ScriptedUiServices ui;
    vdrive::PressResult result;
    std::string error;
    ASSERT_FALSE(vdrive::PressImage(Folder(), dir_ / "image.cue", ui, result, error)) << error;
    EXPECT_EQ(result.tracks, 3);
    EXPECT_EQ(result.leadOut, 1200);
    Open();
  }
};

TEST_F(DiscImageTest, APressedDiscReadsBackAsItsImage) {
  PressSheet();
  // Through the program's own commands, as the CD Explorer and the disc ripper read.
  FakeClock clock;
  const ScsiContext scsi{*adapter_, clock};
  std::array<uint8_t, kTocBufferSize> toc{};
  ASSERT_TRUE(ReadTOC(scsi, 0, 0, TocFormat::kToc, false, false, toc, 0).ok());
  EXPECT_EQ(std::vector<uint8_t>(toc.begin(), toc.begin() + 36),
            (std::vector<uint8_t>{0x00, 0x22, 0x01, 0x03, 0x00, 0x14, 0x01, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x00, 0x10, 0x02, 0x00, 0x00, 0x00,
                                  0x01, 0xC2, 0x00, 0x10, 0x03, 0x00, 0x00, 0x00, 0x03,
                                  0x84, 0x00, 0x10, 0xAA, 0x00, 0x00, 0x00, 0x04, 0xB0}));
  const Answer info = In(kDiscInfo, 100);
  EXPECT_EQ(info.data[2], 0x0E);
  EXPECT_EQ(info.data[7], 0x00);  // no ATIP, not a recordable disc
  EXPECT_EQ(In(ReadToc(4), 1024).sense, kSenseInvalidFieldInCdb);

  // Raw, 25 blocks with sub-channel at a time.
  std::vector<uint8_t> q300, q750;
  std::vector<uint8_t> buffer(63504);
  for (int32_t lba = 0; lba < 1200; lba += 25) {
    const SectorMode type = lba < 300 ? SectorMode::kMode1 : SectorMode::kAudio;
    ASSERT_TRUE(ReadCD(scsi, 0, 0, type, true, true, static_cast<uint32_t>(lba), 25, buffer).ok())
        << lba;
    for (int32_t i = 0; i < 25; ++i) {
      const int32_t at = lba + i;
      const uint8_t* block = buffer.data() + i * 2448;
      const std::vector<uint8_t> main(block, block + 2352);
      if (at >= 750 && at < 900) {
        ASSERT_EQ(main, std::vector<uint8_t>(2352, 0)) << at;
      } else {
        ASSERT_EQ(main, ImageSector(at < 750 ? at : at - 150)) << at;
      }
      const std::vector<uint8_t> q = QOf(block + 2352);
      ASSERT_EQ(LoadBe16(&q[10]), SubQCrc16(q.data())) << at;
      const Msf abs = LbaToBcdMsf(at);
      ASSERT_EQ(std::vector<uint8_t>(q.begin() + 7, q.begin() + 10),
                (std::vector<uint8_t>{abs.m, abs.s, abs.f}));
      if (at == 300) q300 = q;
      if (at == 750) q750 = q;
    }
  }
  // Track 2's INDEX 00 from the file and track 3's generated pregap, both counting down.
  EXPECT_EQ(std::vector<uint8_t>(q300.begin(), q300.begin() + 6),
            (std::vector<uint8_t>{0x01, 0x02, 0x00, 0x00, 0x01, 0x74}));
  EXPECT_EQ(std::vector<uint8_t>(q750.begin(), q750.begin() + 6),
            (std::vector<uint8_t>{0x01, 0x03, 0x00, 0x00, 0x01, 0x74}));
  // The data track also reads cooked.
  const Answer cooked = In(ReadCd(10, 1, 0x10), 2048);
  const std::vector<uint8_t> sector10 = ImageSector(10);
  EXPECT_EQ(cooked.data, std::vector<uint8_t>(sector10.begin() + 16, sector10.begin() + 2064));
}

TEST_F(DiscImageTest, ExportWritesTheProgramAreaAndItsSubchannel) {
  PressSheet();
  Close();
  vdrive::ExportResult result;
  std::string error;
  ASSERT_FALSE(vdrive::ExportDisc(Folder(), dir_ / "out.cue", result, error)) << error;
  EXPECT_EQ(result.sectors, 1200);
  std::ifstream cue(dir_ / "out.cue", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(cue)), {});
  EXPECT_EQ(text,
            "FILE \"out.bin\" BINARY\r\n"
            "  TRACK 01 MODE1/2352\r\n"
            "    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n"
            "    INDEX 00 00:04:00\r\n"
            "    INDEX 01 00:06:00\r\n"
            "  TRACK 03 AUDIO\r\n"
            "    INDEX 00 00:10:00\r\n"
            "    INDEX 01 00:12:00\r\n");
  const std::vector<uint8_t> bin = ReadFile(dir_ / "out.bin");
  const std::vector<uint8_t> sub = ReadFile(dir_ / "out.sub");
  ASSERT_EQ(bin.size(), 1200u * 2352);
  ASSERT_EQ(sub.size(), 1200u * 96);
  for (const int32_t position : {0, 299, 300, 749, 750, 1049}) {
    const std::vector<uint8_t> expected = ImageSector(position);
    EXPECT_TRUE(
        std::equal(expected.begin(), expected.end(), bin.begin() + DiscAddress(position) * 2352))
        << position;
  }
  Open();
  const Answer block = In(ReadCd(777, 1, 0x10, 1), 2448);
  EXPECT_TRUE(std::equal(block.data.begin() + 2352, block.data.end(), sub.begin() + 777 * 96));
}

// The sheet as EAC's "Unicode" option saves it: UTF-16, little-endian, behind its byte order
// mark.
std::string Utf16Le(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (const char c : ascii) out += {c, '\0'};
  return out;
}

TEST_F(DiscImageTest, CatalogueAndIsrcLinesGoIntoQAndComeBackOut) {
  std::string sheet = std::string("CATALOG 0123456789012\r\n") + kSheet;
  const std::string track2 = "  TRACK 02 AUDIO\r\n";
  sheet.insert(sheet.find(track2) + track2.size(), "    ISRC usabc9912345\r\n");
  // Saved in UTF-16, the sheet gives the same codes.
  PressSheet(Utf16Le(sheet));
  const vdrive::DiscCodes codes = vdrive::CodesOfCueSheet(Utf16Le(sheet));
  EXPECT_EQ(codes.mcn, "0123456789012");
  EXPECT_EQ(codes, vdrive::CodesOfCueSheet(sheet));
  Close();
  PressSheet(sheet);
  const auto q = [this](int32_t lba) {
    const Answer answer = In(ReadCd(lba, 1, 0x00, 2), 16);
    EXPECT_TRUE(answer.Good()) << lba;
    EXPECT_EQ(LoadBe16(&answer.data.at(10)), SubQCrc16(answer.data.data())) << lba;
    return std::vector<uint8_t>(answer.data.begin(), answer.data.begin() + 10);
  };
  EXPECT_EQ(q(60),
            (std::vector<uint8_t>{0x42, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x20, 0x00, 0x60}));
  EXPECT_EQ(q(960)[0], 0x02);
  EXPECT_EQ(q(410),  // in track 2's pregap, at 00:07:35
            (std::vector<uint8_t>{0x03, 0x96, 0x34, 0x52, 0x4C, 0x99, 0x12, 0x34, 0x50, 0x35}));
  EXPECT_EQ(q(110)[0], 0x41);  // tracks 1 and 3 have none
  EXPECT_EQ(q(810)[0], 0x01);

  Close();
  vdrive::ExportResult result;
  std::string error;
  ASSERT_FALSE(vdrive::ExportDisc(Folder(), dir_ / "out.cue", result, error)) << error;
  std::ifstream cue(dir_ / "out.cue", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(cue)), {}),
            "CATALOG 0123456789012\r\n"
            "FILE \"out.bin\" BINARY\r\n"
            "  TRACK 01 MODE1/2352\r\n"
            "    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n"
            "    ISRC USABC9912345\r\n"
            "    INDEX 00 00:04:00\r\n"
            "    INDEX 01 00:06:00\r\n"
            "  TRACK 03 AUDIO\r\n"
            "    INDEX 00 00:10:00\r\n"
            "    INDEX 01 00:12:00\r\n");
}

TEST_F(DiscImageTest, IsoAndMode2TracksAreCompletedWhenPressed) {
  // An ISO image: one Mode 1 track of its 2048-byte sectors.
  std::vector<uint8_t> iso(40 * 2048);
  for (size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<uint8_t>(i / 7);
  WriteFile(dir_ / "disc.iso", iso);
  ScriptedUiServices ui;
  vdrive::PressResult result;
  std::string error;
  ASSERT_FALSE(vdrive::PressImage(Folder(), dir_ / "disc.iso", ui, result, error)) << error;
  Open();
  const Answer raw = In(ReadCd(0, 40, 0xF8), 40 * 2352);
  ASSERT_TRUE(raw.Good());
  std::vector<std::string> log;
  for (int32_t lba = 0; lba < 40; ++lba) {
    EXPECT_FALSE(CheckMode1Sector(raw.data.data() + lba * 2352, lba, log));
  }
  EXPECT_EQ(In(ReadCd(0, 40, 0x10), 40 * 2048).data, iso);
  Close();

  // A MODE2/2336 track of Form 1 and Form 2 sectors.
  std::vector<uint8_t> mode2(300 * 2336, 0);
  for (int s = 0; s < 300; ++s) {
    uint8_t* sector = mode2.data() + s * 2336;
    sector[2] = sector[6] = (s % 2) ? 0x20 : 0x08;  // Form 2 / Form 1 data
    for (int i = 8; i < 2332; ++i) sector[i] = static_cast<uint8_t>(s + i);
  }
  WriteFile(dir_ / "xa.bin", mode2);
  std::ofstream(dir_ / "xa.cue") << "FILE \"xa.bin\" BINARY\n  TRACK 01 MODE2/2336\n"
                                    "    INDEX 01 00:00:00\n";
  ASSERT_FALSE(vdrive::PressImage(Folder(), dir_ / "xa.cue", ui, result, error)) << error;
  Open();
  const Answer xa = In(ReadCd(0, 2, 0xF8), 2 * 2352);
  std::vector<std::string> mode2Log;
  EXPECT_FALSE(CheckMode2Sector(xa.data.data(), 0, mode2Log));
  EXPECT_FALSE(CheckMode2Sector(xa.data.data() + 2352, 1, mode2Log));
  EXPECT_EQ(xa.data[2352 + 18], 0x20);  // the second one is Form 2
  EXPECT_FALSE(CheckEdc(xa.data.data() + 2352, CheckForm::kM2F2));
  // Sub-header and user data come back as they were sent; the rest is the drive's.
  const Answer form1 = In(ReadCd(0, 1, 0x58), 4096);
  EXPECT_TRUE(std::equal(mode2.begin(), mode2.begin() + 2056, form1.data.begin()));
  const Answer form2 = In(ReadCd(1, 1, 0x58), 4096);
  EXPECT_TRUE(std::equal(mode2.begin() + 2336, mode2.begin() + 2336 + 2332, form2.data.begin()));
  EXPECT_EQ(In(ReadCd(1, 1, 0x10), 4096).data.size(), 2328u);
  EXPECT_EQ(In(ReadCd(0, 1, 0x10, 0, 5), 4096).sense, kSenseIllegalModeForTrack);
  EXPECT_EQ(In(ReadToc(2), 1024).data[4 + 9], 0x20);  // A0 PSEC: CD-ROM XA
}

TEST_F(DiscImageTest, RefusesImagesThatCannotBeDiscs) {
  WriteFile(dir_ / "odd.iso", std::vector<uint8_t>(3000));
  ScriptedUiServices ui;
  vdrive::PressResult result;
  std::string error;
  EXPECT_TRUE(vdrive::PressImage(Folder(), dir_ / "odd.iso", ui, result, error));
  EXPECT_NE(error.find("2048-byte"), std::string::npos);
  vdrive::ExportResult exported;
  ASSERT_FALSE(vdrive::BlankDisc(Folder(), 80, error)) << error;
  EXPECT_TRUE(vdrive::ExportDisc(Folder(), dir_ / "x.cue", exported, error));  // a blank disc
  EXPECT_NE(error.find("holds no recorded track"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.bin"));
}

TEST_F(DiscImageTest, AFailedExportLeavesThePreviousOneWhole) {
  PressSheet();
  Close();
  vdrive::ExportResult result;
  std::string error;
  ASSERT_FALSE(vdrive::ExportDisc(Folder(), dir_ / "out.cue", result, error)) << error;
  const std::vector<uint8_t> cue = ReadFile(dir_ / "out.cue");
  const std::vector<uint8_t> bin = ReadFile(dir_ / "out.bin");
  ASSERT_EQ(bin.size(), 1200u * 2352);
  for (const char* part : {"out.bin.part", "out.sub.part", "out.cue.part"}) {
    EXPECT_FALSE(std::filesystem::exists(dir_ / part)) << part;
  }

  // Another disc whose export cannot finish: its cue sheet has nowhere to go.
  WriteFile(dir_ / "small.iso", std::vector<uint8_t>(16 * 2048, 0x5A));
  ScriptedUiServices ui;
  vdrive::PressResult pressed;
  ASSERT_FALSE(vdrive::PressImage(Folder(), dir_ / "small.iso", ui, pressed, error)) << error;
  std::filesystem::create_directory(dir_ / "out.cue.part");
  EXPECT_TRUE(vdrive::ExportDisc(Folder(), dir_ / "out.cue", result, error));
  EXPECT_EQ(ReadFile(dir_ / "out.cue"), cue);
  EXPECT_EQ(ReadFile(dir_ / "out.bin"), bin);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.bin.part"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.sub.part"));

  // A cue sheet named like its own .bin would overwrite the sectors just written.
  EXPECT_TRUE(vdrive::ExportDisc(Folder(), dir_ / "copy.bin", result, error));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "copy.bin"));
}

// A disc the user recorded through the drive, then other discs pressed over it.
class PressOverRecordingTest : public DriveFixture {
 protected:
  static void UserBlock(int32_t lba, uint8_t* block) {
    for (int i = 0; i < 2048; ++i) block[i] = static_cast<uint8_t>(lba * 7 + i);
  }

  // Records and finalises a track-at-once disc of 400 Mode 1 blocks, keeps what it reads and
  // what its folder holds, and takes the drive away.
  void Record() {
    ASSERT_TRUE(Select({1, 4, 8}).Good());
    ASSERT_TRUE(WriteBlocks(0, 400, 2048, UserBlock).Good());
    ASSERT_TRUE(None(kSyncCache).Good());
    ASSERT_TRUE(None(kCloseSession).Good());
    toc_ = In(ReadToc(2), 1024).data;
    sectors_ = In(ReadCd(0, 400, 0xF8, 1), 400 * 2448).data;
    ASSERT_EQ(sectors_.size(), 400u * 2448);
    Close();
    description_ = ReadFile(Folder() / "disc.txt");
    store_ = ReadFile(Folder() / "sectors.bin");
    ASSERT_FALSE(store_.empty());
  }

  void ExpectTheRecording() {
    EXPECT_EQ(ReadFile(Folder() / "disc.txt"), description_);
    EXPECT_EQ(ReadFile(Folder() / "sectors.bin"), store_);
    Open();
    EXPECT_EQ(In(ReadToc(2), 1024).data, toc_);
    EXPECT_EQ(In(ReadCd(0, 400, 0xF8, 1), 400 * 2448).data, sectors_);
    Close();
  }

  // A Mode 1 track of 2048-byte sectors, as the cue import describes one.
  static TTrackImageData Mode1Track(const std::filesystem::path& file, int32_t sectors) {
    TTrackImageData track;
    track.Mode = TrackMode::kMode1;
    track.SourceBPS = 2048;
    track.FileName = file.string();
    track.SizeInSectors = sectors;
    track.SizeInBytes = sectors * 2048;
    track.EndOffset = track.SizeInBytes;
    track.IndexCount = 1;
    track.Indexes[0] = {1, 0, sectors};
    return track;
  }

  std::vector<uint8_t> toc_, sectors_, description_, store_;
};

TEST_F(PressOverRecordingTest, APressThatCannotFinishLeavesTheRecordedDisc) {
  Record();
  // The first track is whole, so the press fails with many sectors of the new disc written.
  WriteFile(dir_ / "first.iso", std::vector<uint8_t>(1000 * 2048, 0x5A));
  WriteFile(dir_ / "short.iso", std::vector<uint8_t>(100 * 2048, 0xA5));
  std::filesystem::create_directory(dir_.Path() / "folder.iso");
  struct Case {
    const char* what;
    std::vector<TTrackImageData> tracks;
    rlim_t fileSizeLimit;
    std::string error;
  };
  const Case cases[] = {
      {"an image file shorter than its track",
       {Mode1Track(dir_ / "first.iso", 1000), Mode1Track(dir_ / "short.iso", 600)},
       RLIM_INFINITY,
       "cannot be read to the end of its tracks"},
      {"an image file that cannot be read",
       {Mode1Track(dir_ / "first.iso", 1000), Mode1Track(dir_ / "folder.iso", 600)},
       RLIM_INFINITY,
       "cannot be read to the end of its tracks"},
      {"a file system that fills up",
       {Mode1Track(dir_ / "first.iso", 1000)},
       1 << 21,
       vdrive::FolderErrorText(Folder(), "the sectors cannot be stored")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vdrive::PressResult result;
    std::string error;
    {
      std::unique_ptr<FileSizeLimit> limit;
      if (c.fileSizeLimit != RLIM_INFINITY)
        limit = std::make_unique<FileSizeLimit>(c.fileSizeLimit);
      EXPECT_TRUE(vdrive::PressTracks(Folder(), c.tracks, result, error));
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(Folder() / "sectors.new"));
    ExpectTheRecording();
  }
}

TEST_F(PressOverRecordingTest, APressedDiscTakesThePlaceOfTheRecordingAndOfAnyStagedOne) {
  Record();
  // What a press that died half-way left behind: ignored by the drive, replaced by the next
  // press, and no part of the new disc.
  WriteFile(Folder() / "sectors.new", std::vector<uint8_t>(3000 * 2448, 0xFF));
  ExpectTheRecording();

  std::vector<uint8_t> iso(40 * 2048);
  for (size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<uint8_t>(i / 11);
  WriteFile(dir_ / "disc.iso", iso);
  ScriptedUiServices ui;
  vdrive::PressResult result;
  std::string error;
  ASSERT_FALSE(vdrive::PressImage(Folder(), dir_ / "disc.iso", ui, result, error)) << error;
  EXPECT_EQ(result.leadOut, 40);
  EXPECT_FALSE(std::filesystem::exists(Folder() / "sectors.new"));
  // The store holds the new disc's pregap and track and nothing of either older store.
  EXPECT_EQ(std::filesystem::file_size(Folder() / "sectors.bin"), (150u + 40) * 2448);
  Open();
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x0E);
  EXPECT_EQ(In(ReadCd(0, 40, 0x10), 40 * 2048).data, iso);
  EXPECT_EQ(In(ReadCd(40, 1, 0xF8), 2352).sense, kSenseLbaOutOfRange);
}

}  // namespace
}  // namespace kl::test
