// The recorder's check of a cue sheet, called as SEND CUE SHEET calls it.
#include "vdrive/cue_plan.h"

#include <vector>

#include "vdrive_support.h"

namespace kl::vdrive {
namespace {

void AddEntry(std::vector<uint8_t>& sheet, uint8_t track, uint8_t index, uint8_t form,
              int32_t lba) {
  const int32_t frames = lba + 150;
  sheet.insert(sheet.end(),
               {0x01, track, index, form, 0x00, static_cast<uint8_t>(frames / 4500),
                static_cast<uint8_t>(frames / 75 % 60), static_cast<uint8_t>(frames % 75)});
}

// One audio track of 3000 blocks whose INDEX numbers run from 01 to `lastIndex`, ten blocks apart.
std::vector<uint8_t> TrackWithIndexes(int lastIndex) {
  std::vector<uint8_t> sheet;
  AddEntry(sheet, 0x00, 0, 0x01, -150);
  AddEntry(sheet, 0x01, 0, 0x00, -150);
  for (int index = 1; index <= lastIndex; ++index) {
    AddEntry(sheet, 0x01, static_cast<uint8_t>(index), 0x00, (index - 1) * 10);
  }
  AddEntry(sheet, 0xAA, 1, 0x01, 3000);
  return sheet;
}

// INDEX is binary 00 to 99 (63h): a higher one would reach the sub-channel as a number that is
// not BCD.
TEST(CuePlan, IndexNumbersEndAt99) {
  for (const int lastIndex : {1, 99, 100, 120}) {
    SCOPED_TRACE(lastIndex);
    const std::vector<uint8_t> sheet = TrackWithIndexes(lastIndex);
    CuePlan plan;
    const TSenseInfo verdict = ParseCueSheet(sheet.data(), sheet.size(), kAtipLeadOut80, 300, plan);
    if (lastIndex <= 99) {
      EXPECT_EQ(verdict, kSenseNone);
      ASSERT_FALSE(plan.regions.empty());
      EXPECT_EQ(plan.regions.back().index, lastIndex);
    } else {
      EXPECT_EQ(verdict, kSenseInvalidFieldInList);
      EXPECT_TRUE(plan.regions.empty());
    }
  }
}

}  // namespace
}  // namespace kl::vdrive
