// What a blank CD-R reports: disc information, the invisible track, ATIP, and no TOC.
#include "vdrive_support.h"

namespace kl::test {
namespace {

// Sends inquiry commands to an emulated recorder and compares the reply bytes with fixed values.
// The fixture tests use the drive DriveFixture provides, while the later ones write their own disc
// folder and open an EmulatedAdapter on it. The replies must agree with each other: the lead-in
// start and the last lead-out position appear in disc information, in ATIP and, as block
// addresses, in track information. Order matters where a command changes the drive, as selecting
// write parameters or ejecting does.
class BlankDiscTest : public DriveFixture {};

TEST_F(BlankDiscTest, DiscInformationOfABlank80MinuteDisc) {
  const Answer answer = In(kDiscInfo, 100);
  ASSERT_TRUE(answer.Good());
  // Bytes 0-1 hold 20h = 32, the length after themselves, so 34 bytes come back although 100 were
  // asked for. Bytes 17-19 are the lead-in start 97:26:66, which is block -11634; bytes 21-23 are
  // the last lead-out position 79:59:74, which is block 359849.
  const std::vector<uint8_t> expected = {0x00, 0x20, 0x00, 0x01, 0x01, 0x01, 0x01, 0x20, 0xFF,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x61,
                                         0x1A, 0x42, 0x00, 0x4F, 0x3B, 0x4A, 0x00, 0x00, 0x00,
                                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(answer.data, expected);
}

TEST_F(BlankDiscTest, InvisibleTrackByWriteType) {
  struct Case {
    WriteParameters parameters;
    int32_t next;
  };
  // TAO writes at 0, SAO from the first pregap, raw from the lead-in start.
  for (const Case c : {Case{{1, 4, 8}, 0}, Case{{2, 0, 0}, -150}, Case{{3, 0, 1}, -11634}}) {
    // Has to precede the track query, because the next writable address follows the write type now
    // selected.
    ASSERT_TRUE(Select(c.parameters).Good());
    const Answer answer = In(TrackInfo(0xFF), 100);
    ASSERT_TRUE(answer.Good());
    ASSERT_EQ(answer.data.size(), 36u);
    EXPECT_EQ(answer.data[1], 0x22);
    EXPECT_EQ(answer.data[2], 1);
    EXPECT_EQ(answer.data[3], 1);
    EXPECT_EQ(answer.data[6], 0x4F);
    EXPECT_EQ(answer.data[7], 0x01);
    EXPECT_EQ(Get32(answer.data, 8), 0u);
    // The address travels as an unsigned big-endian word, so -150 arrives as FFFFFF6Ah and needs
    // the cast to compare as negative.
    EXPECT_EQ(static_cast<int32_t>(Get32(answer.data, 12)), c.next);
    // Free blocks count from block 0 up to the lead-out: (79*60+59)*75+74-150 = 359849, the same
    // for each write type.
    EXPECT_EQ(Get32(answer.data, 16), 359849u);
  }
  // Track 1 is the invisible one as well; track 2 does not exist.
  EXPECT_TRUE(In(TrackInfo(1), 100).Good());
  EXPECT_EQ(In(TrackInfo(2), 100).sense, kSenseInvalidFieldInCdb);
}

TEST_F(BlankDiscTest, AtipAndNoToc) {
  for (const bool msf : {false, true}) {
    // ATIP times are minute, second and frame whether or not the MSF bit is set, so both requests
    // expect the same bytes.
    const Answer atip = In(ReadToc(4, msf), 1024);
    ASSERT_TRUE(atip.Good());
    ASSERT_EQ(atip.data.size(), 28u);
    EXPECT_EQ(atip.data[1], 0x1A);
    EXPECT_EQ(std::vector<uint8_t>(atip.data.begin() + 8, atip.data.begin() + 11),
              (std::vector<uint8_t>{0x61, 0x1A, 0x42}));
    EXPECT_EQ(std::vector<uint8_t>(atip.data.begin() + 12, atip.data.begin() + 15),
              (std::vector<uint8_t>{0x4F, 0x3B, 0x4A}));
  }
  for (const uint8_t format : {0, 1, 2}) {
    EXPECT_EQ(In(ReadToc(format), 1024).sense, kSenseInvalidFieldInCdb);
  }
  const Answer pma = In(ReadToc(3), 1024);
  // An empty PMA is no error, unlike the missing TOC: the header alone returns, its length 2
  // counting just the two bytes behind it.
  EXPECT_EQ(pma.data, (std::vector<uint8_t>{0, 2, 0, 0}));
  EXPECT_EQ(In(ReadCd(0, 1, 0xF8), 2352).sense, kSenseLbaOutOfRange);
}

TEST(BlankDisc74Test, ReportsItsOwnLeadOut) {
  TempDir dir;
  std::string error;
  {
    // The folder object goes at the end of this scope, before the adapter opens the same
    // directory.
    auto folder = vdrive::DiscFolder::Open(dir.Path() / "d", 74, error);
    ASSERT_TRUE(folder) << error;
  }
  auto adapter = EmulatedAdapter::Open({dir.Path() / "d"}, error);
  ASSERT_TRUE(adapter) << error;
  std::vector<uint8_t> buffer(100);
  const Answer answer = Execute(*adapter, kDiscInfo, DataDirection::kFromDevice, buffer);
  EXPECT_EQ(std::vector<uint8_t>(answer.data.begin() + 20, answer.data.begin() + 24),
            (std::vector<uint8_t>{0x00, 0x4A, 0x2D, 0x00}));  // 74:45:00
}

// GET CONFIGURATION: the current profile is the disc's (none without one), listed among the
// drive's profiles with its current bit; a CD-RW is erasable in its disc information and ATIP. A
// drive older than MMC-3 does not know the command.
TEST(DiscProfileTest, GetConfigurationNamesTheDiscInTheDrive) {
  const Cdb getConfiguration = {0x46, 0x00, 0, 0, 0, 0, 0, 0, 100, 0};
  struct Case {
    const char* description;
    uint16_t profile;
    uint8_t erasable;  // disc information byte 2 bit 4, ATIP byte 6 bit 6
  };
  const Case cases[] = {
      {"medium cd-r\n", 0x0009, 0},
      {"medium cd-rw\n", 0x000A, 1},
      {"medium pressed\nsession number=1 lead-out=1000 format=00 multi=0\ntrack number=1 "
       "session=1 control=4 data=mode1 first=-150 start=0 end=1000 head=0 tail=0 tao=0\n",
       0x0008, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    TempDir dir;
    std::filesystem::create_directories(dir.Path() / "d");
    // The first line carries the format version; a description with version 2 there is refused.
    const std::string text = std::string("kestralune-virtual-disc 1\n") + c.description;
    WriteFile(dir / "d/disc.txt", std::vector<uint8_t>(text.begin(), text.end()));
    std::string error;
    auto adapter = EmulatedAdapter::Open({dir.Path() / "d"}, error);
    ASSERT_TRUE(adapter) << error;
    std::vector<uint8_t> buffer(100);
    Answer answer = Execute(*adapter, getConfiguration, DataDirection::kFromDevice, buffer);
    ASSERT_TRUE(answer.Good());
    // An 8-byte header, a 4-byte feature header and three 4-byte profile entries make 24; the
    // length field reads 20 because it leaves out its own four bytes.
    ASSERT_EQ(answer.data.size(), 24u);
    EXPECT_EQ(Get32(answer.data, 0), 20u);
    EXPECT_EQ(answer.data[6] << 8 | answer.data[7], c.profile);
    EXPECT_EQ(answer.data[11], 12);  // three profiles
    // Entries start behind both headers. With the CD-RW in, 000Ah must have its current bit set
    // and the other two must have it clear.
    for (size_t at = 12; at < 24; at += 4) {
      const int profile = answer.data[at] << 8 | answer.data[at + 1];
      EXPECT_EQ(answer.data[at + 2], profile == c.profile ? 1 : 0) << profile;
    }
    answer = Execute(*adapter, kDiscInfo, DataDirection::kFromDevice, buffer);
    EXPECT_EQ(answer.data.at(2) >> 4 & 1, c.erasable);
    buffer.assign(1024, 0);
    answer = Execute(*adapter, ReadToc(4), DataDirection::kFromDevice, buffer);
    // ATIP is part of the groove of recordable media, so the pressed disc is not asked about it.
    if (c.profile != 0x0008) {
      EXPECT_EQ(answer.data.at(6) >> 6 & 1, c.erasable);
    }

    std::vector<uint8_t> none;
    // START STOP UNIT with 02h in byte 4 ejects; the command below must still succeed, now with
    // profile 0.
    ASSERT_TRUE(Execute(*adapter, {0x1B, 0, 0, 0, 0x02, 0}, DataDirection::kNone, none).Good());
    buffer.assign(100, 0);
    answer = Execute(*adapter, getConfiguration, DataDirection::kFromDevice, buffer);
    ASSERT_TRUE(answer.Good());
    EXPECT_EQ(answer.data.at(6) << 8 | answer.data.at(7), 0);

    vdrive::DriveFaults faults;
    faults.getConfigurationRefused = true;
    // Each case opens its own adapter, so this fault does not reach the next one.
    adapter->Drive(0).SetFaults(faults);
    answer = Execute(*adapter, getConfiguration, DataDirection::kFromDevice, buffer);
    EXPECT_EQ(answer.sense, kSenseInvalidOpcode);
  }
}

}  // namespace
}  // namespace kl::test
