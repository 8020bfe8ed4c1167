// What a blank CD-R reports: disc information, the invisible track, ATIP, and no TOC.
#include "vdrive_support.h"

namespace kl::test {
namespace {

class BlankDiscTest : public DriveFixture {};

TEST_F(BlankDiscTest, DiscInformationOfABlank80MinuteDisc) {
  const Answer answer = In(kDiscInfo, 100);
  ASSERT_TRUE(answer.Good());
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
    EXPECT_EQ(static_cast<int32_t>(Get32(answer.data, 12)), c.next);
    EXPECT_EQ(Get32(answer.data, 16), 359849u);
  }
  // Track 1 is the invisible one as well; track 2 does not exist.
  EXPECT_TRUE(In(TrackInfo(1), 100).Good());
  EXPECT_EQ(In(TrackInfo(2), 100).sense, kSenseInvalidFieldInCdb);
}

TEST_F(BlankDiscTest, AtipAndNoToc) {
  for (const bool msf : {false, true}) {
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
  EXPECT_EQ(pma.data, (std::vector<uint8_t>{0, 2, 0, 0}));
  EXPECT_EQ(In(ReadCd(0, 1, 0xF8), 2352).sense, kSenseLbaOutOfRange);
}

TEST(BlankDisc74Test, ReportsItsOwnLeadOut) {
  TempDir dir;
  std::string error;
  {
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

}  // namespace
}  // namespace kl::test
