// The names each tree gives a node: ECMA-119's record order, Joliet's UCS-2 names, and names cut
// or numbered to stay distinct among siblings.
#include "isobuilder/iso_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kl {
namespace {

TEST(IsoNames, RecordsAreOrderedByNameThenExtensionFilledWithBlanks) {
  // Each list is in ascending order.
  const std::vector<std::vector<std::string>> orders = {
      // The part before the first "." is compared first: "A" (as "A  ") precedes "A-B".
      {"A.TXT", "A-B", "AB"},
      // Bytes, so upper case precedes lower case.
      {"Case.txt", "case.txt"},
      // A shorter extension is filled up with blanks.
      {"F.A", "F.A!", "F.AB"},
      // Equal once filled up with blanks: ordered by the bytes themselves.
      {"X", "X "},
      {"docs", "z.bin"},
  };
  for (const auto& order : orders) {
    for (size_t i = 0; i + 1 < order.size(); ++i) {
      EXPECT_TRUE(IsoIdentifierLess(order[i], order[i + 1])) << order[i] << " < " << order[i + 1];
      EXPECT_FALSE(IsoIdentifierLess(order[i + 1], order[i])) << order[i + 1];
    }
  }
  EXPECT_TRUE(JolietIdentifierLess(u"A.TXT", u"A-B"));
  EXPECT_TRUE(JolietIdentifierLess(u"Z", u"\u00e4"));
}

TEST(IsoNames, JolietNamesAreUcs2WithForbiddenCharactersReplaced) {
  struct Case {
    std::string utf8;
    std::u16string joliet;
  };
  const Case cases[] = {
      {"Fïlé ☃.txt", u"F\u00efl\u00e9 \u2603.txt"},
      {"a*b/c:d;e?f\\g", u"a_b_c_d_e_f_g"},
      {"tab\there", u"tab_here"},
      {"emoji \xF0\x9F\x98\x80!", u"emoji _!"},           // beyond UCS-2
      {"bad \xC3 \xFF \xC0\xAF end", u"bad _ _ __ end"},  // not UTF-8, overlong
      {"surrogate \xED\xA0\x80", u"surrogate ___"},
  };
  for (const Case& c : cases) EXPECT_EQ(JolietName(c.utf8), c.joliet) << c.utf8;
  EXPECT_EQ(JolietBytes(u"A\u2603"), std::string("\x00"
                                                 "A"
                                                 "\x26\x03",
                                                 4));
}

TEST(IsoNames, SiblingsAreCutAndNumberedToStayDistinct) {
  std::vector<std::string> names = {std::string(70, 'p') + "1.txt",
                                    std::string(70, 'p') + "2.txt",
                                    "short",
                                    "short",
                                    "short~1",
                                    std::string(80, 'q')};
  MakeDistinct(names, 64);
  EXPECT_EQ(names[0], std::string(60, 'p') + ".txt");
  EXPECT_EQ(names[1], std::string(58, 'p') + "~1.txt");
  EXPECT_EQ(names[2], "short");
  EXPECT_EQ(names[3], "short~2");  // "short~1" is a sibling's own name
  EXPECT_EQ(names[4], "short~1");
  EXPECT_EQ(names[5], std::string(64, 'q'));
  for (const auto& name : names) EXPECT_LE(name.size(), 64u);

  // UTF-8 is never cut inside a character.
  std::vector<std::string> utf8 = {"a"};
  for (int i = 0; i < 40; ++i) utf8[0] += "\xC3\xA9";
  MakeDistinct(utf8, 10);
  EXPECT_EQ(utf8[0], "a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");

  // Many equal names (trees made in memory) are numbered without running out.
  std::vector<std::u16string> many(3000, u"d");
  MakeDistinct(many, kMaxJolietNameLength);
  std::sort(many.begin(), many.end());
  EXPECT_EQ(std::adjacent_find(many.begin(), many.end()), many.end());
}

}  // namespace
}  // namespace kl
