#include "formats/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kl {
namespace {

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

TEST(Text, ParseIntTakesDigitsInRangeAndNothingElse) {
  const struct {
    const char* text;
    int64_t min;
    int64_t max;
    int base;
    std::optional<int64_t> want;
  } cases[] = {
      // bounds: both ends belong to the range
      {"0", 0, 10, 10, 0},
      {"10", 0, 10, 10, 10},
      {"11", 0, 10, 10, std::nullopt},
      {"4", 5, 10, 10, std::nullopt},
      {"007", 0, 10, 10, 7},
      // empty, blanks and other characters
      {"", 0, 10, 10, std::nullopt},
      {" 5", 0, 10, 10, std::nullopt},
      {"5 ", 0, 10, 10, std::nullopt},
      {"5\n", 0, 10, 10, std::nullopt},
      {"5x", 0, 10, 10, std::nullopt},
      {"x5", 0, 10, 10, std::nullopt},
      {"1.5", 0, 10, 10, std::nullopt},
      {"1,5", 0, 100, 10, std::nullopt},
      {"\xD9\xA3", 0, 10, 10, std::nullopt},  // an Arabic-Indic three
      // sign: a '-' only where the range has negative numbers; never a '+'
      {"+5", 0, 10, 10, std::nullopt},
      {"+5", -10, 10, 10, std::nullopt},
      {"-5", -10, 10, 10, -5},
      {"-5", 0, 10, 10, std::nullopt},
      {"-0", 0, 10, 10, std::nullopt},
      {"-0", -1, 1, 10, 0},
      {"-", -10, 10, 10, std::nullopt},
      {"--5", -10, 10, 10, std::nullopt},
      {"5-", -10, 10, 10, std::nullopt},
      // hexadecimal: either case, no prefix
      {"1F", 0, 255, 16, 31},
      {"1f", 0, 255, 16, 31},
      {"0x1F", 0, 255, 16, std::nullopt},
      {"1G", 0, 255, 16, std::nullopt},
      {"-ff", -255, 255, 16, -255},
      // overflow: refused, never wrapped round or clamped to the bound
      {"9223372036854775807", 0, kMax64, 10, kMax64},
      {"9223372036854775808", 0, kMax64, 10, std::nullopt},
      {"-9223372036854775808", kMin64, 0, 10, kMin64},
      {"-9223372036854775809", kMin64, 0, 10, std::nullopt},
      {"99999999999999999999999999", 0, kMax64, 10, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << '"' << c.text << "\" in [" << c.min << ", " << c.max << "] base " << c.base);
    EXPECT_EQ(ParseInt<int64_t>(c.text, c.min, c.max, c.base), c.want);
  }
}

// What fits an int64 may not fit the type asked for: that is refused too, whatever the range.
TEST(Text, ParseIntRefusesWhatTheTypeCannotHold) {
  EXPECT_EQ(ParseInt<uint8_t>("FF", 0, 0xFF, 16), 0xFF);
  EXPECT_EQ(ParseInt<uint8_t>("100", 0, 0xFF, 16), std::nullopt);
  EXPECT_EQ(ParseInt<uint8_t>("-1", 0, 0xFF), std::nullopt);
  constexpr int kMaxInt = std::numeric_limits<int>::max();
  EXPECT_EQ(ParseInt<int>("2147483647", 0, kMaxInt), kMaxInt);
  EXPECT_EQ(ParseInt<int>("2147483648", 0, kMaxInt), std::nullopt);
  EXPECT_EQ(ParseInt<int>("4294967296", 0, kMaxInt), std::nullopt);  // would wrap to 0
  // An unsigned type never reads "-1" as its largest value.
  EXPECT_EQ(ParseInt<size_t>("-1", 1, std::numeric_limits<size_t>::max()), std::nullopt);
  constexpr uint64_t kMaxU64 = std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(ParseInt<uint64_t>("18446744073709551615", 0, kMaxU64), kMaxU64);
  EXPECT_EQ(ParseInt<uint64_t>("18446744073709551616", 0, kMaxU64), std::nullopt);
}

TEST(Text, SplitWordsAtRunsOfBlanks) {
  using Words = std::vector<std::string_view>;
  EXPECT_EQ(SplitWords(""), Words{});
  EXPECT_EQ(SplitWords(" \t "), Words{});
  EXPECT_EQ(SplitWords("one"), Words{"one"});
  EXPECT_EQ(SplitWords("\t track  number=1\tsession=1 "),
            (Words{"track", "number=1", "session=1"}));
  // A carriage return is part of a word unless the caller names it a blank.
  EXPECT_EQ(SplitWords("not-ready 2\r"), (Words{"not-ready", "2\r"}));
  EXPECT_EQ(SplitWords("not-ready 2\r", " \t\r"), (Words{"not-ready", "2"}));
  EXPECT_EQ(SplitWords("vdisc blank", " "), (Words{"vdisc", "blank"}));
}

TEST(Text, CaseOfAsciiLettersOnly) {
  EXPECT_EQ(AsciiUpper("Mode1/2352 binary"), "MODE1/2352 BINARY");
  EXPECT_EQ(AsciiLower(".ISO"), ".iso");
  // Bytes of other letters stay: "é" is not "É".
  EXPECT_EQ(AsciiUpper("caf\xC3\xA9"), "CAF\xC3\xA9");
  EXPECT_EQ(AsciiLower("\xC3\x89"), "\xC3\x89");
  EXPECT_TRUE(EqualsIgnoreCase("Disc.BIN", "disc.bin"));
  EXPECT_TRUE(EqualsIgnoreCase("", ""));
  EXPECT_FALSE(EqualsIgnoreCase("disc.bin", "disc.bi"));
  EXPECT_FALSE(EqualsIgnoreCase("caf\xC3\xA9", "CAF\xC3\x89"));
  // Characters 32 apart that are not letters ('[' and '{', '@' and '`') differ.
  EXPECT_FALSE(EqualsIgnoreCase("[@", "{`"));
}

}  // namespace
}  // namespace kl
