/*
 * Checks how drive speeds and addresses become list entries. Speed factors turn into entries with
 * their kB/s, kB/s turn back into factors, and a drive record becomes one line of text. The tests
 * call plain functions with fixed values and share only a helper that takes the texts out of a
 * speed list.
 */
#include "scsi/drive_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace kl {
namespace {

std::vector<std::string> Texts(const TSpeedList& list) {
  std::vector<std::string> texts;
  for (const TSpeedEntry& entry : list) texts.push_back(entry.text);
  return texts;
}

TEST(FillSpeedList, EntriesForEachFactor) {
  using Texts_ = std::vector<std::string>;
  struct Case {
    uint16_t factor;
    Texts_ texts;
  };
  // Fixed steps run from 40x down, without those above the drive's factor: 24 starts at 20x and
  // gets no 24x. A factor above 40 gets an entry of its own, except FFFFh, which gives the plain
  // list from 40x.
  const Case cases[] = {
      {40, {"Max", "40x", "30x", "20x", "10x", "8x", "4x", "2x", "1x"}},
      {24, {"Max", "20x", "10x", "8x", "4x", "2x", "1x"}},
      {48, {"Max", "48x", "40x", "30x", "20x", "10x", "8x", "4x", "2x", "1x"}},
      {0, {"Max"}},
      {1, {"Max", "1x"}},
      {0xFFFF, {"Max", "40x", "30x", "20x", "10x", "8x", "4x", "2x", "1x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    // The old entry must be gone afterwards: filling replaces the list.
    TSpeedList list = {{"stale", 1}};
    FillSpeedList(c.factor, list);
    EXPECT_EQ(Texts(list), c.texts);
  }
}

TEST(FillSpeedList, EntriesCarryTheirKilobytesPerSecond) {
  TSpeedList list;
  FillSpeedList(52, list);
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[0], (TSpeedEntry{"Max", 0xFFFF}));
  // The factor times 176.4, rounded up: 52 gives 9172.8, so 9173.
  EXPECT_EQ(list[1], (TSpeedEntry{"52x", 9173}));
  EXPECT_EQ(list[2], (TSpeedEntry{"40x", 7056}));
  EXPECT_EQ(list[9], (TSpeedEntry{"1x", 177}));
  // The largest factor a 16-bit speed gives still fits; a larger one asks for the maximum.
  FillSpeedList(371, list);
  EXPECT_EQ(list[1], (TSpeedEntry{"371x", 65445}));
  FillSpeedList(372, list);
  EXPECT_EQ(list[1], (TSpeedEntry{"372x", 0xFFFF}));
  FillSpeedList(400, list);
  EXPECT_EQ(list[1], (TSpeedEntry{"400x", 0xFFFF}));
}

TEST(SpeedFactor, RoundsHalvesToEven) {
  struct Case {
    uint16_t kb;
    uint16_t factor;
  };
  // The divisor here is 176, not 176.4: 1144 / 176 is 6.5 and gives 6, 1320 / 176 is 7.5 and gives
  // 8.
  for (const Case& c :
       {Case{7056, 40}, Case{1144, 6}, Case{1320, 8}, Case{264, 2}, Case{88, 0}, Case{89, 1},
        Case{176, 1}, Case{9173, 52}, Case{8467, 48}, Case{0, 0}, Case{65535, 372}}) {
    EXPECT_EQ(SpeedFactor(c.kb), c.factor) << c.kb;
  }
}

TEST(DriveListLine, AdapterAndTargetInUpperCaseHex) {
  TDriveData drive;
  drive.HaId = 0x1A;
  drive.Target = 1;
  drive.VendorId = "HL-DT-ST";
  drive.ProductId = "CD-RW EMU 52X";
  drive.ProductRevision = "1.00";
  EXPECT_EQ(DriveListLine(drive), "1A:01  HL-DT-ST CD-RW EMU 52X 1.00");
  drive.HaId = 0;
  drive.Target = 0;
  drive.VendorId = drive.ProductId = drive.ProductRevision = "";
  // Empty texts keep their separators: two blanks after the address and one before each later
  // text.
  EXPECT_EQ(DriveListLine(drive), "00:00    ");
}

}  // namespace
}  // namespace kl
