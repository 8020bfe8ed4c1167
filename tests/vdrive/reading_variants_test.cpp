// How drives differ in what they read back: codes in Q that a pressed disc carries, a
// sub-channel some blocks off its main data, a full TOC in BCD.
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "support/scripted_ui_services.h"
#include "vdrive/disc_image.h"
#include "vdrive/sector_build.h"
#include "vdrive_support.h"

namespace kl::test {
namespace {

// A pressed disc of one Mode 1 track of 1000 blocks: its lead-out at 1000 (00:15:25).
class ReadingVariantsTest : public DriveFixture {
 protected:
  void SetUp() override {
    std::vector<uint8_t> iso(1000 * 2048);
    for (size_t i = 0; i < iso.size(); ++i) iso[i] = static_cast<uint8_t>(i / 2048 + i);
    WriteFile(dir_ / "disc.iso", iso);
    ScriptedUiServices ui;
    vdrive::PressResult result;
    std::string error;
    ASSERT_FALSE(vdrive::PressImage(Folder(), dir_ / "disc.iso", ui, result, error)) << error;
    Open();
  }

  // Main data and Q of one block.
  std::pair<std::vector<uint8_t>, std::vector<uint8_t>> Read(int32_t lba) {
    const Answer answer = In(ReadCd(lba, 1, 0x10, 1), 2048 + 96);
    EXPECT_TRUE(answer.Good()) << lba;
    vdrive::QFrame q;
    SubQFromPw(answer.data.data() + 2048, q);
    return {std::vector<uint8_t>(answer.data.begin(), answer.data.begin() + 2048),
            std::vector<uint8_t>(q, q + 12)};
  }
};

TEST_F(ReadingVariantsTest, CodesOfTheSettingsShowInQ) {
  vdrive::DriveFaults faults;
  faults.codes.mcn = "4006381333931";
  faults.codes.isrc[1] = "GBAYE6700012";
  Drive().SetFaults(faults);
  const std::vector<uint8_t> mcn = Read(60).second;
  EXPECT_EQ(std::vector<uint8_t>(mcn.begin(), mcn.begin() + 10),
            (std::vector<uint8_t>{0x42, 0x40, 0x06, 0x38, 0x13, 0x33, 0x93, 0x10, 0x00, 0x60}));
  EXPECT_EQ(LoadBe16(&mcn[10]), SubQCrc16(mcn.data()));
  const std::vector<uint8_t> isrc = Read(110).second;
  EXPECT_EQ(isrc[0], 0x43);
  EXPECT_EQ(vdrive::IsrcOfQ(isrc.data()), "GBAYE6700012");
  // The formatted Q the same; position data everywhere else.
  EXPECT_EQ(In(ReadCd(160, 1, 0x00, 2), 16).data[0], 0x42);
  EXPECT_EQ(Read(61).second[0], 0x41);
  Drive().SetFaults({});
  EXPECT_EQ(Read(60).second[0], 0x41);
}

TEST_F(ReadingVariantsTest, TheSubchannelMayComeSomeBlocksOff) {
  for (const int shift : {1, -2}) {
    vdrive::DriveFaults faults;
    faults.subchannelShift = shift;
    Drive().SetFaults(faults);
    const auto [main, q] = Read(10);
    EXPECT_EQ(main, Read(10).first);
    const Msf abs = LbaToBcdMsf(10 + shift);
    EXPECT_EQ(std::vector<uint8_t>(q.begin() + 7, q.begin() + 10),
              (std::vector<uint8_t>{abs.m, abs.s, abs.f}))
        << shift;
    EXPECT_EQ(In(ReadCd(10, 1, 0x00, 2), 16).data.at(9), abs.f);
  }
  Drive().SetFaults({});
  const std::vector<uint8_t> plain = Read(10).second;
  EXPECT_EQ(plain[9], LbaToBcdMsf(10).f);
  // Past the disc's last block there is no sub-channel to give.
  vdrive::DriveFaults faults;
  faults.subchannelShift = 1;
  Drive().SetFaults(faults);
  EXPECT_EQ(Read(999).second, std::vector<uint8_t>(12, 0));
}

TEST_F(ReadingVariantsTest, TheFullTocMayGiveItsTimesInBcd) {
  const std::vector<uint8_t> binary = In(ReadToc(2), 1024).data;
  vdrive::DriveFaults faults;
  faults.fullTocBcd = true;
  Drive().SetFaults(faults);
  std::vector<uint8_t> bcd = In(ReadToc(2), 1024).data;
  // A2, the lead-out: 00:15:25 binary and in BCD; everything else as it was.
  const size_t a2 = 4 + 2 * 11 + 8;
  EXPECT_EQ(std::vector<uint8_t>(binary.begin() + a2, binary.begin() + a2 + 3),
            (std::vector<uint8_t>{0x00, 0x0F, 0x19}));
  EXPECT_EQ(std::vector<uint8_t>(bcd.begin() + a2, bcd.begin() + a2 + 3),
            (std::vector<uint8_t>{0x00, 0x15, 0x25}));
  bcd[a2 + 1] = 0x0F, bcd[a2 + 2] = 0x19;
  EXPECT_EQ(bcd, binary);
  // The TOC of format 0 stays binary, as MMC has it.
  EXPECT_EQ(In(ReadToc(0, true), 1024).data.at(4 + 8 + 6), 0x0F);
}

}  // namespace
}  // namespace kl::test
