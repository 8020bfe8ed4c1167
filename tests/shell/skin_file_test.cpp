/*
 * Checks how a skin file's text becomes a TSkinInfo, how the path kept for a skin is formed and
 * found again on disk, which website values count as web addresses, and how JPEG pictures are
 * decoded or refused. Parsing cases pass literal text through Read, so they touch no disk. The
 * lookup case writes to a temporary folder, and the JPEG case starts from fixture files and
 * damages or limits them in memory.
 */
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "shell/jpeg_picture.h"
#include "shell/skin_file.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

// Gives an empty vector when the file cannot be opened, with no error of its own, so a test that
// needs the bytes checks for emptiness first.
std::vector<uint8_t> ReadFixture(const std::string& name) {
  const char* root = std::getenv("KL_FIXTURES");
  std::ifstream in(std::string(root ? root : "tests/fixtures") + "/skins/" + name,
                   std::ios::binary);
  // The stream iterators copy raw bytes without skipping blanks, which binary data needs.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TSkinInfo Read(std::string_view text) {
  TSkinInfo info;
  // The marker value shows that parsing leaves SkinFile alone; the expected values below rely on
  // it.
  info.SkinFile = "unchanged";
  ReadSkinFileText(text, info);
  return info;
}

TEST(SkinFile, EveryKeyAndItsDefault) {
  const TSkinInfo full = Read(
      "[Kestralune Skin]\r\nKLVersion=2.5\r\n[Info]\r\nName=Night\r\nVersion=3\r\n"
      "Author=Ann\r\nWebsite=https://a.example\r\nNotes=dark\r\n[Filenames]\r\n"
      "MainSkin=m.jpg\r\nVisualCueBtn=1.bmp\r\nFileSystemBuilderBtn=2.bmp\r\n"
      "CDExplorerBtn=3.bmp\r\nDeviceInfoBtn=4.bmp\r\nAboutBtn=5.bmp\r\nExitBtn=6.bmp\r\n");
  // The values are matched to the fields by position, so reordering the members of TSkinInfo
  // breaks this list. They all differ, so two keys stored in each other's fields would be noticed.
  const TSkinInfo expected{"unchanged", "2.5",   "Night", "3",     "Ann",   "https://a.example",
                           "dark",      "m.jpg", "1.bmp", "2.bmp", "3.bmp", "4.bmp",
                           "5.bmp",     "6.bmp"};
  EXPECT_EQ(full, expected);

  const TSkinInfo empty = Read("");
  // Defaults are compared letter for letter, including the small "f" in "NoSkinNotesfound". The
  // seven picture keys share "NotFound".
  const TSkinInfo defaults{"unchanged",          "NoKLVersionFound",  "NoSkinNameFound",
                           "NoSkinVersionFound", "NoSkinAuthorFound", "NoSkinWebsiteFound",
                           "NoSkinNotesfound",   "NotFound",          "NotFound",
                           "NotFound",           "NotFound",          "NotFound",
                           "NotFound",           "NotFound"};
  EXPECT_EQ(empty, defaults);
}

TEST(SkinFile, HowKeysAndValuesAreRead) {
  struct Case {
    const char* text;
    // A pointer to member lets one table check a different field in each row.
    std::string TSkinInfo::*field;
    const char* expected;
  };
  // The last three rows show that a key with nothing after "=" gives an empty string and not the
  // default, that the last line needs no line end, and that only the first "=" splits, so
  // "Notes=a=b" gives "a=b".
  const Case cases[] = {
      // Sections and keys without regard to case; blanks around names and values dropped.
      {"[info]\n  NAME =  Plain  \n", &TSkinInfo::Name, "Plain"},
      {"[Info]\nName=\"Quoted = yes\"\n", &TSkinInfo::Name, "Quoted = yes"},
      // The first of two equal keys counts.
      {"[Info]\nName=first\nName=second\n", &TSkinInfo::Name, "first"},
      // A key outside its section, before any section or under a broken header is not read.
      {"[Filenames]\nName=wrong\n", &TSkinInfo::Name, "NoSkinNameFound"},
      {"Name=none\n", &TSkinInfo::Name, "NoSkinNameFound"},
      {"[Info\nName=broken\n", &TSkinInfo::Name, "NoSkinNameFound"},
      {"[Info]\n;Name=comment\n", &TSkinInfo::Name, "NoSkinNameFound"},
      // An editor's byte order mark does not hide the first section.
      {"\xEF\xBB\xBF[Kestralune Skin]\nKLVersion=anything\n", &TSkinInfo::KLVersion, "anything"},
      {"[Info]\nName=\n", &TSkinInfo::Name, ""},
      {"[Filenames]\nExitBtn=sub/exit.bmp", &TSkinInfo::ExitBtn, "sub/exit.bmp"},
      {"[Info]\nNotes=a=b\n", &TSkinInfo::Notes, "a=b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.text).*c.field, c.expected) << c.text;
  }
}

TEST(SkinFile, StoredPathEndsInKls) {
  // An extension is replaced whatever it was, and a missing one is added. The dot in the folder
  // "/s.d" must not be taken for the start of an extension.
  EXPECT_EQ(StoredSkinPath("/s/Dark.KLS"), "/s/Dark.Kls");
  EXPECT_EQ(StoredSkinPath("/s/dark.kls"), "/s/dark.Kls");
  EXPECT_EQ(StoredSkinPath("/s/skin.ini"), "/s/skin.Kls");
  EXPECT_EQ(StoredSkinPath("/s.d/skin"), "/s.d/skin.Kls");
}

// The stored ".Kls" finds a skin whose extension is written in another case, and nothing else.
TEST(SkinFile, FindsTheStoredSkinInAnyCase) {
  test::TempDir dir;
  test::WriteFile(dir / "Dark.KLS", {'x'});
  // Shares the beginning "Dark" with the wanted name, so a lookup that compared only a prefix
  // could pick it.
  test::WriteFile(dir / "Darker.kls", {'x'});
  ASSERT_TRUE(FindSkinFile(dir / "Dark.Kls"));
  EXPECT_EQ(FindSkinFile(dir / "Dark.Kls")->filename(), "Dark.KLS");
  // Only the extension is matched without regard to case; the rest of the name must be exact.
  EXPECT_FALSE(FindSkinFile(dir / "dark.Kls"));
  EXPECT_FALSE(FindSkinFile(dir / "Light.Kls"));
  EXPECT_FALSE(FindSkinFile(dir / "missing/Dark.Kls"));
}

TEST(SkinFile, OnlyWebAddressesGoToTheDesktop) {
  EXPECT_TRUE(IsWebAddress("https://example.org/x"));
  EXPECT_TRUE(IsWebAddress("HTTP://example.org"));
  for (const char* bad : {"NoSkinWebsiteFound", "file:///etc/passwd", "https://", "javascript:x",
                          "/usr/bin/xterm", "https://a b", ""}) {
    EXPECT_FALSE(IsWebAddress(bad)) << bad;
  }
}

TEST(JpegPicture, DecodesAndRefuses) {
  const std::vector<uint8_t> good = ReadFixture("red_blue_16x8.jpg");
  ASSERT_FALSE(good.empty());
  RgbPicture picture;
  std::string why;
  // A true result means the picture was refused, with the reason in why. The two numbers bound the
  // side length in pixels and the decoded size in bytes.
  ASSERT_FALSE(DecodeJpeg(good, 8192, 1 << 26, picture, why)) << why;
  ASSERT_EQ(picture.width, 16);
  ASSERT_EQ(picture.height, 8);
  // JPEG is lossy, so the colours are compared with a threshold and not exactly.
  EXPECT_GT(picture.rgb[0], 200);           // red on the left
  EXPECT_GT(picture.rgb[15 * 3 + 2], 200);  // blue on the right

  // Too large for the bounds: refused from its header.
  EXPECT_TRUE(DecodeJpeg(good, 15, 1 << 26, picture, why));
  // The picture needs 16 * 8 * 3 = 384 bytes and the bound is 383, one too few.
  EXPECT_TRUE(DecodeJpeg(good, 8192, 16 * 8 * 3 - 1, picture, why));
  EXPECT_TRUE(picture.rgb.empty());

  // A truncated file is a refused picture with a reason, never the library's exit.
  EXPECT_TRUE(DecodeJpeg(ReadFixture("truncated.jpg"), 8192, 1 << 26, picture, why));
  EXPECT_FALSE(why.empty());
  std::vector<uint8_t> corrupt = good;
  // Starting at byte 20 keeps the beginning of the file intact, so the damage is met further in.
  for (size_t i = 20; i < corrupt.size(); i += 7) corrupt[i] ^= 0x5A;
  EXPECT_TRUE(DecodeJpeg(corrupt, 8192, 1 << 26, picture, why));
  EXPECT_TRUE(DecodeJpeg(std::vector<uint8_t>{'B', 'M', 0}, 8192, 1 << 26, picture, why));
}

}  // namespace
}  // namespace kl
