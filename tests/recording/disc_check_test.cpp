// The kinds of disc a recording refuses, by the profile GET CONFIGURATION names, and how the
// lengths of a layout and a disc are told. (The checks themselves run through the command line
// and the emulated recorder in tests/app/disc_checks_cli_test.cpp.)
#include "recording/disc_check.h"

#include <gtest/gtest.h>

#include "recording/disc_check_texts.h"

namespace kl {
namespace {

TEST(DiscCheck, OnlyCdrAndCdrwProfilesAreWritten) {
  struct Case {
    uint16_t profile;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {0x0009, std::nullopt}, {0x000A, std::nullopt},  {0x0000, std::nullopt},
      {0x0008, "a CD-ROM"},   {0x0010, "a DVD-ROM"},   {0x001B, "a DVD+R"},
      {0x0043, "a BD-RE"},    {0x0051, "an HD DVD-R"}, {0xF00D, "a disc of profile F00Dh"}};
  for (const Case& c : cases) EXPECT_EQ(RefusedProfileName(c.profile), c.name) << c.profile;
  EXPECT_EQ(WrongDiscBox(*RefusedProfileName(0x0010)),
            "The disc in the drive is a DVD-ROM; only CD-R and CD-RW discs are written");
}

TEST(DiscCheck, LengthsAreAbsoluteTimeAndMegabytesOfUserData) {
  EXPECT_EQ(DiscLengthText(359849), "79:59:74, 703.1 MB");
  EXPECT_EQ(DiscLengthText(336225), "74:45:00, 657.0 MB");
  EXPECT_EQ(DiscLengthText(360300), "80:06:00, 704.0 MB");
}

}  // namespace
}  // namespace kl
