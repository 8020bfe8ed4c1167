/*
 * Pins the wording shown for a sense triple or, where there is no sense, for an errno.
 * SenseHexText gives the numbers and SenseDescription the words, falling back to "Unknown Error".
 * The last test feeds the entries of SenseTable back through the lookup, so their order and
 * uniqueness are checked along with their texts.
 */
#include "scsi/sense_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <tuple>

namespace kl {
namespace {

TEST(SenseTexts, HexForm) {
  EXPECT_EQ(SenseHexText({0x05, 0x24, 0x00}), "05/24/00 (all hex)");
  EXPECT_EQ(SenseHexText({0x02, 0x3A, 0x01}), "02/3A/01 (all hex)");
  EXPECT_EQ(SenseHexText({}), "00/00/00 (all hex)");
  EXPECT_EQ(SenseHexText({0x0B, 0xBF, 0xFF}), "0B/BF/FF (all hex)");
}

TEST(SenseTexts, Descriptions) {
  struct Case {
    TSenseInfo sense;
    const char* text;
  };
  // Neighbouring cases show how exact the match is: 06 under key 2 has a text for ASCQ 00 only,
  // while under key 3 ASCQ 7F finds it too. The key counts as well, as 11/05 has a text under key
  // 3 but 11/00 under key 1 has none.
  const Case cases[] = {
      {{0x02, 0x06, 0x00}, "NO REFERENCE POSITION FOUND (media may be upside down)"},
      {{0x02, 0x06, 0x01}, "Unknown Error"},
      {{0x03, 0x06, 0x00}, "NO REFERENCE POSITION FOUND"},
      {{0x03, 0x06, 0x7F}, "NO REFERENCE POSITION FOUND"},
      {{0x02, 0x04, 0x04}, "Unknown Error"},
      {{0x02, 0x04, 0x08}, "LOGICAL DRIVE NOT READY - LONG WRITE IN PROGRESS"},
      {{0x02, 0x3A, 0x02}, "MEDIUM NOT PRESENT"},
      {{0x05, 0x00, 0x11}, "PLAY OPERATION IN PROGRESS"},
      {{0x05, 0x00, 0x00}, "Unknown Error"},
      {{0x03, 0x11, 0x03}, "Unknown Error"},
      {{0x03, 0x11, 0x05}, "L-EC UNCORRECTABLE ERROR"},
      {{0x05, 0x24, 0x00}, "INVALID FIELD IN COMMAND PACKET"},
      {{0x05, 0x21, 0x00}, "LOGICAL BLOCK ADDRESS OUT OF RANGE"},
      {{0x05, 0x21, 0x02}, "INVALID ADDRESS FOR WRITE"},
      {{0x03, 0x72, 0x00}, "SESSION FIXATION ERROR"},
      {{0x03, 0x72, 0x03}, "SESSION FIXATION ERROR - INCOMPLETE TRACK IN SESSION"},
      {{0x03, 0x72, 0x06}, "Unknown Error"},
      {{0x05, 0x64, 0x00}, "ILLEGAL MODE FOR THIS TRACK OR INCOMPATIBLE MEDIUM"},
      {{0x06, 0x29, 0x01}, "POWER ON, RESET OR BUS DEVICE RESET OCURRED"},
      {{0x0B, 0xBF, 0x00}, "LOSS OF STREAMING"},
      {{0x00, 0x00, 0x00}, "Unknown Error"},
      {{0x01, 0x17, 0x01}, "RECOVERED DATA WITH RETRIES"},
      {{0x01, 0x17, 0x00}, "RECOVERED DATA WITH NO ERROR CORRECTION APPLIED"},
      {{0x01, 0x18, 0x01}, "RECOVERED DATA WITH ERROR CORRECTION APPLIED"},
      {{0x01, 0x11, 0x00}, "Unknown Error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SenseDescription(c.sense), c.text) << SenseHexText(c.sense);
  }
}

// A command the system refused has no sense: its errno is shown rather than 00/00/00 and
// "Unknown Error".
TEST(SenseTexts, AFailureWithoutSenseShowsItsErrno) {
  // The numbers and names expected here are those of Linux.
  EXPECT_EQ(SenseHexText({0, 0, 0, EBUSY}), "errno 16 (EBUSY)");
  EXPECT_EQ(SenseDescription({0, 0, 0, EBUSY}), "Device or resource busy");
  EXPECT_EQ(SenseHexText({0, 0, 0, ETIMEDOUT}), "errno 110 (ETIMEDOUT)");
  EXPECT_EQ(SenseDescription({0, 0, 0, EPERM}), "Operation not permitted");
  // An errno the system does not know still shows its number, but without a name in brackets.
  EXPECT_EQ(SenseHexText({0, 0, 0, 9999}), "errno 9999");
  EXPECT_EQ(SenseDescription({0, 0, 0, 9999}), "Unknown Error");
}

TEST(SenseTexts, OnlyTheTabledKeysHaveTexts) {
  EXPECT_EQ(SenseTable().size(), 80u);
  std::set<std::tuple<int, int, int>> seen;
  for (const TSenseEntry& entry : SenseTable()) {
    // The wildcard goes into the set as its own value, so it may stand beside an exact ASCQ of the
    // same key and ASC; only a repeated triple fails.
    EXPECT_TRUE(seen.insert({entry.senseKey, entry.asc, entry.ascq}).second) << entry.text;
    // Each entry is reachable: no earlier entry shadows it.
    const uint8_t ascq = entry.ascq == kAnyAscq ? 0x5A : static_cast<uint8_t>(entry.ascq);
    // An exact entry hidden behind a wildcard would come back with the wildcard's text and fail
    // here.
    EXPECT_EQ(SenseDescription({entry.senseKey, entry.asc, ascq}), entry.text);
  }
  // These are the keys other than 1 to 6 and 0B; a table entry under one of them with ASCQ 00 or a
  // wildcard breaks this loop.
  for (uint8_t key : {0, 7, 8, 9, 10, 12, 13, 14, 15}) {
    for (int asc = 0; asc < 256; ++asc) {
      ASSERT_EQ(SenseDescription({key, static_cast<uint8_t>(asc), 0}), "Unknown Error");
    }
  }
}

}  // namespace
}  // namespace kl
