// Images written by the ISO 9660 writer, checked byte for byte where the layout is fixed and
// read back by independent readers everywhere.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <stdexcept>

#include "iso_readback.h"
#include "iso_test_support.h"
#include "isobuilder/iso_texts.h"

namespace kl {
namespace {

using test::CollectingReporter;
using test::MakeDirectory;
using test::MakeFile;
using test::TempDir;
using test::TreeRig;

// A fixed time makes the dates in the descriptors and directory records predictable, which the
// byte-for-byte comparison needs.
const LocalDateTime kBuildTime{2024, 3, 9, 14, 5, 7};

// A failed ASSERT in here leaves only this helper; the calling test is marked as failed but goes
// on.
void SetModificationTime(const std::string& path, std::time_t time) {
  const timespec times[2] = {{time, 0}, {time, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// When one vector is the beginning of the other, the result is the length of the shorter one, so
// the caller compares the sizes first.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  const auto mismatch = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return static_cast<size_t>(mismatch.first - a.begin());
}

// The writer's output for a tree of the given top-level paths.
IsoBuildResult Build(TreeRig& rig, const std::vector<std::string>& paths, const std::string& image,
                     CollectingReporter& reporter, const std::string& label = "",
                     IsoTrees trees = IsoTrees::kPrimaryOnly) {
  // Adds to whatever the rig's tree already holds. A test that builds twice from one tree calls
  // WriteIso9660Image directly, as a second addition of the same paths would be refused as
  // duplicates.
  rig.tree.AddFileList(paths, nullptr);
  return WriteIso9660Image(rig.tree.TopLevel(), image, label, trees, kBuildTime, reporter);
}

// The complete log of a successful build, in writing order. Tests compare it whole, so an
// additional line, such as the one for a file that shrank, makes them fail.
std::vector<std::string> WrittenLog(const std::string& image) {
  return {std::string(kPvdWrittenText),
          std::string(kTypeLPathTableWrittenText),
          std::string(kTypeMPathTableWrittenText),
          std::string(kFileAllocationTableWrittenText),
          std::string(kFileAreaWrittenText),
          WrittenSuccessfullyText(image)};
}

// The smallest useful image has 24 sectors of 2048 bytes: 16 unused ones, the primary descriptor
// in 16, the terminator in 17, the two path tables in 18 and 19, the root directory in 20, and the
// file in 21 to 23, because 5000 bytes need three sectors.
TEST(Iso9660Image, SingleFileExampleIsWrittenByteForByte) {
  TempDir dir;
  const std::string source = MakeFile(dir / "A.TXT", 5000, 7);
  const std::time_t modified = 1700000000;
  // Must come before Build adds the file, so that the directory record carries this time.
  SetModificationTime(source, modified);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  CollectingReporter reporter;
  ASSERT_EQ(Build(rig, {source}, image, reporter), IsoBuildResult::kSucceeded);
  EXPECT_EQ(reporter.log, WrittenLog(image));
  EXPECT_EQ(reporter.progress, std::vector<int>{100});

  // The expected image, put together from the standard's field positions.
  std::vector<uint8_t> expected(24 * 2048, 0);
  // Writes single bytes one after another from the given offset. Whatever neither this nor text
  // touches stays zero, so unused fields and the padding of sectors are compared as well.
  auto put = [&](size_t at, std::initializer_list<int> bytes) {
    for (int byte : bytes) expected[at++] = static_cast<uint8_t>(byte);
  };
  auto text = [&](size_t at, std::string_view value) {
    std::memcpy(&expected[at], value.data(), value.size());
  };
  const std::string blanks(128, ' ');
  const size_t pvd = 16 * 2048;
  put(pvd, {1, 'C', 'D', '0', '0', '1', 1});
  text(pvd + 8, blanks.substr(0, 32));                   // system identifier
  text(pvd + 40, blanks.substr(0, 32));                  // volume identifier: no label
  // Numbers in both byte orders are stored twice, little-endian first: 24 0 0 0, then 0 0 0 24.
  put(pvd + 80, {24, 0, 0, 0, 0, 0, 0, 24});             // volume space size
  // The block size 2048 is 0x0800, hence 0 8 followed by 8 0.
  put(pvd + 120, {1, 0, 0, 1, 1, 0, 0, 1, 0, 8, 8, 0});  // set size, sequence, block size
  // The table holds one record, the root's: 8 fixed bytes, a one-byte identifier and one byte of
  // padding make 10.
  put(pvd + 132, {10, 0, 0, 0, 0, 0, 0, 10});            // path table size P
  // The locations of the two tables are stored once each, in the byte order of the table they
  // point to. The fields for optional second copies stay zero.
  put(pvd + 140, {18, 0, 0, 0});                         // type L table
  put(pvd + 148, {0, 0, 0, 19});                         // type M table
  // The year counts from 1900, so 2024 is 124. The last byte is the offset from GMT, which is
  // written as zero.
  const std::initializer_list<int> buildDate = {124, 3, 9, 14, 5, 7, 0};
  // The same 34-byte record serves three times: in the descriptor, as "." (identifier 0) and as
  // ".." (identifier 1), since the root is its own parent. It gives sector 20, a length of 2048
  // bytes and the directory flag 2.
  auto rootRecord = [&](size_t at, int identifier) {
    put(at, {34, 0, 20, 0, 0, 0, 0, 0, 0, 20, 0, 8, 0, 0, 0, 0, 8, 0});
    put(at + 18, buildDate);
    put(at + 25, {2, 0, 0, 1, 0, 0, 1, 1, identifier});
  };
  rootRecord(pvd + 156, 0);
  // Identifier fields that are not filled in hold blanks and not zeros: four of 128 bytes, then
  // three file names of 37 bytes.
  for (size_t at : {190, 318, 446, 574}) text(pvd + at, blanks);
  for (size_t at : {702, 739, 776}) text(pvd + at, blanks.substr(0, 37));
  // Each of these dates is 16 digits and one offset byte, 17 in all, which is why the next one
  // starts at 830. The offset byte stays zero.
  text(pvd + 813, "2024030914050700");  // creation: the build time
  text(pvd + 830, "2024030914050700");  // modification: the build time
  text(pvd + 847, "0000000000000000");  // expiration: not specified
  text(pvd + 864, "0000000000000000");  // effective: not specified
  put(pvd + 881, {1});
  put(17 * 2048, {255, 'C', 'D', '0', '0', '1', 1});
  // Both tables describe the root with extent 20 and parent 1. The type L record stores these
  // numbers little-endian, the type M record big-endian.
  put(18 * 2048, {1, 0, 20, 0, 0, 0, 1, 0, 0, 0});
  put(19 * 2048, {1, 0, 0, 0, 0, 20, 0, 1, 0, 0});
  rootRecord(20 * 2048, 0);
  rootRecord(20 * 2048 + 34, 1);
  // The record holds the file's time as local time, so the expected fields are worked out in the
  // time zone the test runs in.
  std::tm local{};
  localtime_r(&modified, &local);
  // The file's record follows "." and "..", 34 bytes each.
  const size_t file = 20 * 2048 + 68;
  // 33 fixed bytes and the five of "A.TXT" make 38, with no padding. The length 5000 is 0x1388,
  // stored as 88 13 0 0 and then 0 0 13 88.
  put(file, {38, 0, 21, 0, 0, 0, 0, 0, 0, 21, 0x88, 0x13, 0, 0, 0, 0, 0x13, 0x88});
  put(file + 18, {local.tm_year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, 0});
  put(file + 25, {0, 0, 0, 1, 0, 0, 1, 5, 'A', '.', 'T', 'X', 'T'});
  const std::vector<uint8_t> content = test::ReadFile(source);
  // The content fills two sectors and 904 bytes of the third; the other 1144 bytes of that sector
  // are expected to be zero.
  std::copy(content.begin(), content.end(), expected.begin() + 21 * 2048);

  const std::vector<uint8_t> written = test::ReadFile(image);
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected)
      << "first difference at byte " << FirstDifference(written, expected);
  // Building writes the planned position back into the tree's own record, not just into the image.
  const TDirectoryRecord& record = rig.tree.TopLevel().front()->record;
  EXPECT_EQ(record.Extent, 21u);
  test::ExpectImageHolds(image, {source});
}

TEST(Iso9660Image, TopLevelDirectoryGetsPathTableNumberTwo) {
  TempDir dir;
  const std::string d = MakeDirectory(dir / "D");
  MakeFile(d + "/f", 10);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  CollectingReporter reporter;
  ASSERT_EQ(Build(rig, {d}, image, reporter), IsoBuildResult::kSucceeded);
  const TDirectoryRecord& record = rig.tree.TopLevel().front()->record;
  EXPECT_EQ(record.DirectoryNumber, 2);
  EXPECT_EQ(record.ParentNumber, 1);
  // For a directory the plan leaves 1 here and not a byte count: the records of ".", ".." and "f"
  // take 3 * 34 = 102 bytes, which fit in one sector.
  EXPECT_EQ(record.DataLength, 1u);

  const std::vector<uint8_t> data = test::ReadFile(image);
  EXPECT_EQ(test::Le32(data, 16 * 2048 + 132), 20u);  // P = 10 + 10
  const uint8_t dRecord[10] = {1, 0, 0, 0, 0, 0, 1, 0, 'D', 0};
  // Skips the root's 10 bytes and takes the 10 of D's record.
  std::vector<uint8_t> lRecord(data.begin() + 18 * 2048 + 10, data.begin() + 18 * 2048 + 20);
  // The extent depends on where the plan put D, so it is blanked for this comparison and checked
  // against the tree's record below.
  lRecord[2] = lRecord[3] = lRecord[4] = lRecord[5] = 0;
  EXPECT_EQ(lRecord, std::vector<uint8_t>(dRecord, dRecord + 10));
  EXPECT_EQ(test::Le32(data, 18 * 2048 + 12), record.Extent);
  const size_t directory = size_t{record.Extent} * 2048;
  EXPECT_EQ(test::Le32(data, directory + 2), record.Extent);  // "." is D itself
  EXPECT_EQ(test::Le32(data, directory + 34 + 2), 20u);       // ".." is the root
  test::ExpectImageHolds(image, {d});
}

// Trees of different shapes; each is read back by every reader available.
struct ShapeCase {
  const char* name;
  // Makes the sources under the folder given and returns the top-level paths.
  std::function<std::vector<std::string>(const std::string&)> make;
};

std::string Name(size_t length, char fill) {
  return std::string(length, fill);
}

const ShapeCase kShapes[] = {
    {"DirectoryOfThreeHundredFilesLargerThanTheOldBuffer",
     [](const std::string& root) {
       // Names of 1 to 200 bytes make records of every length, so that records meet sector
       // ends in every way, and a directory of well over 64 KiB.
       const std::string many = MakeDirectory(root + "/MANY");
       for (int i = 0; i < 300; ++i) {
         const std::string prefix = std::to_string(i) + "_";
         // 37 and 200 have no common factor, so the first 200 rounds give each length from 1 to
         // 200 once. The number in front keeps the names distinct when length and letter come
         // round again.
         const size_t length = 1 + (i * 37) % 200;
         // The sizes run from 0 to below 3000, so the files take no sector, one or two.
         MakeFile(many + "/" + prefix + Name(length, static_cast<char>('a' + i % 26)),
                  static_cast<size_t>((i * 997) % 3000), static_cast<uint32_t>(i));
       }
       return std::vector<std::string>{many};
     }},
    {"SixLevelsOfNesting",
     [](const std::string& root) {
       std::string path = root + "/L1";
       for (int level = 1; level <= 6; ++level) {
         // The path already ends in "/L1" for the first level, so the suffix is added from the
         // second on.
         if (level > 1) path += "/L" + std::to_string(level);
         MakeDirectory(path);
         MakeFile(path + "/F" + std::to_string(level), 100u * level + 1, level);
       }
       return std::vector<std::string>{root + "/L1"};
     }},
    {"EmptyFilesAndSectorSizedFiles",
     [](const std::string& root) {
       std::vector<std::string> paths;
       // Empty files at the start, in the middle and at the end, sizes that fill their sectors
       // exactly, and sizes one byte into a sector: the places where rounding up to sectors could
       // go wrong.
       const size_t sizes[] = {0, 4096, 0, 2048, 2049, 1, 0};
       for (size_t i = 0; i < std::size(sizes); ++i) {
         paths.push_back(MakeFile(root + "/F" + std::to_string(i), sizes[i], i + 1));
       }
       return paths;
     }},
    {"NamesOfOneTwoAndTenCharacters",
     [](const std::string& root) {
       // Even and odd name lengths matter because padding differs. In a directory record "bc" is
       // padded (35 to 36) and "z" is not (34); in the path table "a" is padded (9 to 10) and "xy"
       // is not (10).
       const std::string a = MakeDirectory(root + "/a");
       MakeFile(a + "/bc", 3);
       MakeFile(a + "/ABCDEFGHIJ", 2100);
       MakeDirectory(a + "/xy");
       MakeFile(a + "/xy/z", 1);
       return std::vector<std::string>{a, MakeFile(root + "/Q", 5), MakeFile(root + "/Zz", 6),
                                       MakeFile(root + "/readme.txt", 7)};
     }},
    {"PathTableLargerThanTheOldBuffer",
     [](const std::string& root) {
       // 330 directories with 200-byte names: a path table of about 68 KiB.
       const std::string top = MakeDirectory(root + "/T");
       for (int i = 0; i < 330; ++i) {
         // The number counts towards the 200 bytes, so each name has the same length and each path
         // table record takes 8 + 200 = 208 bytes, 68640 for all 330.
         const std::string name = std::to_string(i) + Name(200 - std::to_string(i).size(), 'd');
         const std::string sub = MakeDirectory(top + "/" + name);
         // Seven of the directories get a file; the others are empty and must read back as empty
         // directories.
         if (i % 50 == 0) MakeFile(sub + "/f", 10, i);
       }
       return std::vector<std::string>{top};
     }},
    {"LongestNameThatFits",
     [](const std::string& root) {
       // One name at the very limit, and one of 220 bytes, whose directory record needs a byte of
       // padding to go from 253 to 254.
       return std::vector<std::string>{MakeFile(root + "/" + Name(kMaxIsoNameLength, 'n'), 77),
                                       MakeDirectory(root + "/" + Name(220, 'm'))};
     }},
};

class Iso9660Shapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(Iso9660Shapes, ReadsBackWithEveryDirectoryAndFileIntact) {
  TempDir dir;
  const std::string sources = MakeDirectory(dir / "src");
  const std::vector<std::string> paths = GetParam().make(sources);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  CollectingReporter reporter;
  ASSERT_EQ(Build(rig, paths, image, reporter), IsoBuildResult::kSucceeded);
  EXPECT_EQ(reporter.log, WrittenLog(image));
  EXPECT_TRUE(rig.ui.Boxes().empty());
  test::ExpectImageHolds(image, paths);
}

TEST_P(Iso9660Shapes, WithRockRidgeAndJolietEveryTreeIsSound) {
  TempDir dir;
  const std::string sources = MakeDirectory(dir / "src");
  const std::vector<std::string> paths = GetParam().make(sources);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  CollectingReporter reporter;
  ASSERT_EQ(Build(rig, paths, image, reporter, "", IsoTrees::kWithRockRidgeAndJoliet),
            IsoBuildResult::kSucceeded);
  // The additional trees bring no log lines of their own.
  EXPECT_EQ(reporter.log, WrittenLog(image));
  // Sector 16 holds the primary descriptor and sector 17 the supplementary one. Each leads to a
  // directory tree of its own, so each is checked separately.
  test::ExpectSoundStructure(image, 16);
  test::ExpectSoundStructure(image, 17);
  const std::vector<uint8_t> data = test::ReadFile(image);
  EXPECT_EQ(data[17 * 2048], 2);  // supplementary
  // The escape sequence by which readers recognise Joliet, here for UCS-2 level 3.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&data[17 * 2048 + 88]), 3), "%/E");
  EXPECT_EQ(data[18 * 2048], 255);  // the terminator follows
  // Rock Ridge shows every name whole, with the source's bytes.
  test::ExpectMatches(test::ReadWithIsoinfo(image, 8, "-R"), test::ExpectedFromSources(paths));
}

INSTANTIATE_TEST_SUITE_P(Shapes, Iso9660Shapes, testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Iso9660Image, OrdersRecordsByIdentifierAndDataAsPlanned) {
  TempDir dir;
  // Top level, in the order added: X, Y, S (holding Y and X), then names whose order by
  // identifier differs from their order by bytes: the part before the first "." comes first,
  // filled up with blanks, so "A.TXT" precedes "A-B".
  const std::string x = MakeFile(dir / "X", 3000, 1);
  const std::string y = MakeFile(dir / "Y", 100, 2);
  const std::string s = MakeDirectory(dir / "S");
  MakeFile(s + "/X", 10, 3);
  MakeFile(s + "/Y", 20, 4);
  const std::string ab = MakeFile(dir / "A-B", 1, 5);
  const std::string atxt = MakeFile(dir / "A.TXT", 1, 6);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  CollectingReporter reporter;
  ASSERT_EQ(Build(rig, {x, y, s, ab, atxt}, image, reporter), IsoBuildResult::kSucceeded);

  for (const auto& readBack : {test::ReadWithLibiso9660(image), test::ReadWithIsoinfo(image)}) {
    // A reader that is not available here gives an empty result and is skipped.
    if (!readBack) continue;
    SCOPED_TRACE(readBack->reader);
    // By plain bytes "A-B" would come first, as "-" is 0x2D and "." is 0x2E. Compared by the part
    // before the dot, a blank (0x20) meets the "-" and "A.TXT" wins.
    EXPECT_EQ(readBack->order.at("/"), (std::vector<std::string>{"A.TXT", "A-B", "S", "X", "Y"}));
    EXPECT_EQ(readBack->order.at("/S"), (std::vector<std::string>{"X", "Y"}));
    const auto& e = readBack->entries;
    // Data of a level goes last added node first: A.TXT, A-B, Y, X.
    EXPECT_EQ(e.at("/A-B").extent, e.at("/A.TXT").extent + 1);
    EXPECT_EQ(e.at("/Y").extent, e.at("/A-B").extent + 1);
    EXPECT_EQ(e.at("/X").extent, e.at("/Y").extent + 1);
    // The deeper level follows, again last added first (S's listing added X, then Y).
    EXPECT_EQ(e.at("/S/Y").extent, e.at("/X").extent + 2);
    EXPECT_EQ(e.at("/S/X").extent, e.at("/S/Y").extent + 1);
  }
}

TEST(Iso9660Image, SectorSizedAndEmptyFilesTakeTheirSectorsExactly) {
  TempDir dir;
  // Index order Q, E, P, F: the data goes F, P, E, Q.
  const std::string q = MakeFile(dir / "Q", 10, 1);
  const std::string e = MakeFile(dir / "E", 0);
  const std::string p = MakeFile(dir / "P", 5000, 2);
  const std::string f = MakeFile(dir / "F", 4096, 3);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  CollectingReporter reporter;
  ASSERT_EQ(Build(rig, {q, e, p, f}, image, reporter), IsoBuildResult::kSucceeded);
  for (const auto& readBack : {test::ReadWithLibiso9660(image), test::ReadWithIsoinfo(image)}) {
    if (!readBack) continue;
    SCOPED_TRACE(readBack->reader);
    const auto& entries = readBack->entries;
    // 4096 bytes are exactly two sectors, so no third one may be added after F. P's 5000 bytes
    // take three.
    EXPECT_EQ(entries.at("/P").extent, entries.at("/F").extent + 2);
    EXPECT_EQ(entries.at("/E").extent, entries.at("/P").extent + 3);
    // An empty file takes no sector, so Q starts at the extent that E names.
    EXPECT_EQ(entries.at("/Q").extent, entries.at("/E").extent);
    EXPECT_EQ(entries.at("/E").size, 0u);
  }
  test::ExpectImageHolds(image, {q, e, p, f});
}

TEST(Iso9660Image, DirectoriesComeLevelByLevelInTablesAndDirectoryArea) {
  TempDir dir;
  // A/A1/A11, A/A2, B/B1/B11: three levels of directories.
  for (const char* path : {"A/A1/A11", "A/A2", "B/B1/B11"}) MakeDirectory(dir / path);
  MakeFile(dir / "A/A1/A11/f", 10);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  CollectingReporter reporter;
  // Added B first: the path table still goes by identifier within each parent.
  ASSERT_EQ(Build(rig, {dir / "B", dir / "A"}, image, reporter), IsoBuildResult::kSucceeded);

  // Path table: level by level, then by parent number, then by identifier.
  const std::vector<uint8_t> data = test::ReadFile(image);
  std::vector<std::string> tableOrder;
  std::vector<int> parents;
  const uint32_t size = test::Le32(data, 16 * 2048 + 132);
  // Walks the type L table record by record: 8 fixed bytes, the identifier, and a byte of padding
  // when its length is odd. "A1" takes 10 bytes and "A11" takes 12. The parent number sits at
  // offset 6.
  for (size_t at = 18 * 2048; at < 18 * 2048 + size;) {
    const uint8_t n = data[at];
    tableOrder.emplace_back(reinterpret_cast<const char*>(&data[at + 8]), n);
    parents.push_back(test::Le16(data, at + 6));
    at += 8 + n + n % 2;
  }
  EXPECT_EQ(tableOrder, (std::vector<std::string>{std::string(1, '\0'), "A", "B", "A1", "A2", "B1",
                                                  "A11", "B11"}));
  // Directories are numbered by their place in the table, from 1: root 1, A 2, B 3, A1 4, A2 5, B1
  // 6. So A1 and A2 name parent 2, B1 names 3, A11 names 4 and B11 names 6.
  EXPECT_EQ(parents, (std::vector<int>{1, 1, 1, 2, 2, 3, 4, 6}));

  // Directory area: level by level, each level last added first.
  const auto readBack = test::ReadWithLibiso9660(image);
  if (readBack) {
    const auto& e = readBack->entries;
    std::vector<uint32_t> extents;
    for (const char* path : {"/A", "/B", "/A/A2", "/A/A1", "/B/B1", "/A/A1/A11", "/B/B1/B11"}) {
      extents.push_back(e.at(path).extent);
    }
    EXPECT_TRUE(std::is_sorted(extents.begin(), extents.end()));
    // Seven directories of one sector each, side by side, lie 6 apart from first to last; sorting
    // alone would let gaps pass.
    EXPECT_EQ(extents.back() - extents.front(), 6u);
  }
  test::ExpectImageHolds(image, {dir / "A", dir / "B"});
}

TEST(Iso9660Image, BufferedCopyWritesTheSameImageAsTheKernelCopy) {
  // Where the kernel cannot copy between the files (sources on another file system), the
  // buffer does it; a file larger than the buffer takes several rounds of it.
  TempDir dir;
  const std::vector<std::string> paths = {
      MakeFile(dir / "big", (3 << 20) + 123, 1), MakeFile(dir / "empty", 0),
      MakeFile(dir / "sector", 2048, 2), MakeFile(dir / "odd", 2049, 3)};
  TreeRig rig;
  rig.tree.AddFileList(paths, nullptr);
  const std::string kernel = dir / "kernel.iso";
  const std::string buffered = dir / "buffered.iso";
  CollectingReporter first;
  CollectingReporter second;
  // The same tree is written twice, so the second build must not be disturbed by the positions the
  // first one left in the records. The last argument selects the kernel's copy or the buffer.
  ASSERT_EQ(WriteIso9660Image(rig.tree.TopLevel(), kernel, "", IsoTrees::kPrimaryOnly, kBuildTime,
                              first, true),
            IsoBuildResult::kSucceeded);
  ASSERT_EQ(WriteIso9660Image(rig.tree.TopLevel(), buffered, "", IsoTrees::kPrimaryOnly, kBuildTime,
                              second, false),
            IsoBuildResult::kSucceeded);
  EXPECT_TRUE(test::ReadFile(kernel) == test::ReadFile(buffered));
  // Reading back one image is enough, as the two were just found equal.
  test::ExpectImageHolds(buffered, paths);
}

TEST(Iso9660Image, VolumeLabelIsCutToThirtyTwoBytes) {
  TempDir dir;
  const std::string file = MakeFile(dir / "f", 1);
  TreeRig rig;
  CollectingReporter reporter;
  const std::string image = dir / "out.iso";
  // The label has 36 bytes, and the last four, "6789", are dropped. The field starts at byte 40 of
  // the descriptor and ends before byte 72.
  ASSERT_EQ(Build(rig, {file}, image, reporter, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
            IsoBuildResult::kSucceeded);
  const std::vector<uint8_t> data = test::ReadFile(image);
  EXPECT_EQ(std::string(data.begin() + 16 * 2048 + 40, data.begin() + 16 * 2048 + 72),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  if (auto readBack = test::ReadWithLibiso9660(image)) {
    EXPECT_EQ(readBack->volumeId, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  }
}

TEST(Iso9660Image, ReplacesAnExistingFileWhole) {
  TempDir dir;
  const std::string file = MakeFile(dir / "f", 1);
  // The old file is 1 MiB, far longer than the new image, so leftovers would show in both the size
  // and the content.
  const std::string image = MakeFile(dir / "out.iso", 1 << 20, 9);
  TreeRig rig;
  CollectingReporter reporter;
  ASSERT_EQ(Build(rig, {file}, image, reporter), IsoBuildResult::kSucceeded);
  // 16 unused sectors, two descriptors, two path tables, the root directory and one sector for the
  // file make 22.
  EXPECT_EQ(std::filesystem::file_size(image), 22u * 2048);
  test::ExpectImageHolds(image, {file});
  // The file's one byte sits in sector 21; the rest of that sector, never written, must read as
  // zeros and not as what the old file held there.
  const std::vector<uint8_t> bytes = test::ReadFile(image);
  ASSERT_EQ(bytes.size(), 22u * 2048);
  EXPECT_EQ(std::count(bytes.begin() + 21 * 2048 + 1, bytes.end(), 0), 2047);
}

// A build that ends early leaves no image behind and says so.
struct EndingCase {
  const char* name;
  int cancelAfter;
  bool removeSource;
  IsoBuildResult result;
  // A plain function pointer, so the lambdas in the table cannot capture anything. They receive
  // the two paths as arguments because the temporary folder exists only once the test runs.
  std::vector<std::string> (*expectedTail)(const std::string& image, const std::string& source);
};

const EndingCase kEndings[] = {
    {"SourceGoneBeforeTheBuild", -1, true, IsoBuildResult::kFailed,
     [](const std::string& image, const std::string& source) {
       return std::vector<std::string>{CannotOpenSourceText(source, std::strerror(ENOENT)),
                                       DeletedText(image)};
     }},
    {"CancelledBetweenFiles", 1, false, IsoBuildResult::kCancelled,
     [](const std::string& image, const std::string&) {
       return std::vector<std::string>{std::string(kIsoBuildCancelledText), DeletedText(image)};
     }},
};

class Iso9660Endings : public testing::TestWithParam<EndingCase> {};

TEST_P(Iso9660Endings, RemoveThePartialImage) {
  const EndingCase& ending = GetParam();
  TempDir dir;
  // Written last first: "second" is copied before "first".
  const std::string first = MakeFile(dir / "first", 5000, 1);
  const std::string second = MakeFile(dir / "second", 5000, 2);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  rig.tree.AddFileList({first, second}, nullptr);
  // Removed after it was added, so the tree still describes the file and the build notices its
  // absence only when it comes to open it.
  if (ending.removeSource) std::filesystem::remove(first);
  CollectingReporter reporter;
  reporter.cancelAfter = ending.cancelAfter;
  EXPECT_EQ(WriteIso9660Image(rig.tree.TopLevel(), image, "", IsoTrees::kPrimaryOnly, kBuildTime,
                              reporter),
            ending.result);
  const std::vector<std::string> tail = ending.expectedTail(image, first);
  // The subtraction below needs at least this many lines; a shorter log would put the iterator
  // before the beginning.
  ASSERT_GE(reporter.log.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(reporter.log.end() - static_cast<long>(tail.size()),
                                     reporter.log.end()),
            tail);
  // Both endings fall inside the file area, so the line that reports it as written must not
  // appear.
  EXPECT_EQ(std::count(reporter.log.begin(), reporter.log.end(), kFileAreaWrittenText), 0);
  EXPECT_FALSE(std::filesystem::exists(image));
}

INSTANTIATE_TEST_SUITE_P(Endings, Iso9660Endings, testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// A reporter that throws once, at the line given, as a status window out of memory would.
class ThrowingReporter : public CollectingReporter {
 public:
  explicit ThrowingReporter(std::string_view throwAt) : throwAt_(throwAt) {}
  void Log(std::string_view line) override {
    // Throws before passing the line on, so that line is missing from the log. After the first
    // throw lines go through again, and the writer can still report the failure and the deletion.
    if (!thrown_ && line == throwAt_) {
      thrown_ = true;
      throw std::runtime_error("no memory left");
    }
    CollectingReporter::Log(line);
  }

 private:
  std::string throwAt_;
  bool thrown_ = false;
};

TEST(Iso9660Image, ExceptionDuringTheBuildIsReportedAndRemovesTheImage) {
  TempDir dir;
  const std::string file = MakeFile(dir / "f", 5000);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  // By then the descriptors are on disk: left behind, the image would look complete.
  ThrowingReporter reporter(kFileAllocationTableWrittenText);
  // The exception must not leave the writer: it comes back as a failed result, with its text in
  // the log where the next progress line would have been.
  EXPECT_EQ(Build(rig, {file}, image, reporter), IsoBuildResult::kFailed);
  EXPECT_EQ(reporter.log, (std::vector<std::string>{
                              std::string(kPvdWrittenText), std::string(kTypeLPathTableWrittenText),
                              std::string(kTypeMPathTableWrittenText),
                              CannotWriteText(image, "no memory left"), DeletedText(image)}));
  EXPECT_FALSE(std::filesystem::exists(image));
}

// A regular file that cannot grow past a limit (a full disk, a quota) fails the copy in the
// middle of the file area, by the kernel's copy and by the buffer alike.
TEST(Iso9660Image, WriteThatFailsInTheFileAreaRemovesTheImage) {
  TempDir dir;
  // Needs 98 sectors after the 21 in front of the file area. Under the limit of 64 sectors, the
  // descriptors and tables and 43 sectors of the file still fit, so the failure comes in the
  // middle of the copy.
  const std::string file = MakeFile(dir / "f", 200000);
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const rlim_t limit = 64 * 2048;
  // A soft limit may not exceed the hard one, so setting it would fail here.
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < limit) GTEST_SKIP() << "limit too low";
  // Beyond the limit a write fails with EFBIG instead of raising the signal.
  struct sigaction ignore {};
  struct sigaction oldAction {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &oldAction), 0);
  for (const bool kernelCopy : {true, false}) {
    SCOPED_TRACE(kernelCopy ? "kernel copy" : "buffer");
    const std::string image = dir / "out.iso";
    // Each round has its own tree and reporter but the same image path, so the first round must
    // have removed its image.
    TreeRig rig;
    rig.tree.AddFileList({file}, nullptr);
    CollectingReporter reporter;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
    // again without privileges.
    struct rlimit capped = old;
    capped.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    const IsoBuildResult result = WriteIso9660Image(
        rig.tree.TopLevel(), image, "", IsoTrees::kPrimaryOnly, kBuildTime, reporter, kernelCopy);
    // The limit applies to the whole process, so it is lifted right after the build, before
    // anything else is checked or written.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(result, IsoBuildResult::kFailed);
    ASSERT_GE(reporter.log.size(), 2u);
    // The error comes second to last, followed by the line about the deletion: the reason is
    // logged before the image is removed.
    EXPECT_EQ(reporter.log[reporter.log.size() - 2], CannotWriteText(image, std::strerror(EFBIG)));
    EXPECT_EQ(reporter.log.back(), DeletedText(image));
    EXPECT_FALSE(std::filesystem::exists(image));
  }
  sigaction(SIGXFSZ, &oldAction, nullptr);
}

TEST(Iso9660Image, ImageWrittenToADeviceIsNeverRemoved) {
  TempDir dir;
  const std::string device = dir / "null";
  // Character device 1, 3 is the null device on Linux. Creating a node needs privileges, so the
  // test is skipped where it is refused.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "device nodes cannot be made here";
  }
  const std::string a = MakeFile(dir / "a", 3000, 1);
  const std::string b = MakeFile(dir / "b", 3000, 2);
  TreeRig rig;
  rig.tree.AddFileList({a, b}, nullptr);
  CollectingReporter written;
  EXPECT_EQ(WriteIso9660Image(rig.tree.TopLevel(), device, "", IsoTrees::kPrimaryOnly, kBuildTime,
                              written),
            IsoBuildResult::kSucceeded);
  CollectingReporter cancelled;
  // Two files are in the tree so that the build can be cancelled between them.
  cancelled.cancelAfter = 1;
  EXPECT_EQ(WriteIso9660Image(rig.tree.TopLevel(), device, "", IsoTrees::kPrimaryOnly, kBuildTime,
                              cancelled),
            IsoBuildResult::kCancelled);
  // The cancellation is the last line: no deletion is reported, unlike for a regular file.
  EXPECT_EQ(cancelled.log.back(), kIsoBuildCancelledText);
  EXPECT_TRUE(std::filesystem::is_character_file(device));
}

// A device that takes no data: the failed write is reported and the device stays.
TEST(Iso9660Image, WriteThatFailsEndsTheBuildWithoutRemovingADevice) {
  TempDir dir;
  const std::string device = dir / "full";
  // Character device 1, 7 is the full device on Linux, on which writes fail with ENOSPC.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "device nodes cannot be made here";
  }
  const std::string file = MakeFile(dir / "f", 3000, 1);
  TreeRig rig;
  CollectingReporter reporter;
  EXPECT_EQ(Build(rig, {file}, device, reporter), IsoBuildResult::kFailed);
  // The one line in the log is the error, so not even the primary descriptor was reported as
  // written, and no deletion is claimed.
  EXPECT_EQ(reporter.log, std::vector<std::string>{CannotWriteText(device, std::strerror(ENOSPC))});
  EXPECT_TRUE(std::filesystem::is_character_file(device));
}

TEST(Iso9660Image, OutputThatCannotBeCreatedFailsWithoutDeleting) {
  TempDir dir;
  const std::string file = MakeFile(dir / "f", 1);
  const std::string image = dir / "missing/out.iso";
  TreeRig rig;
  CollectingReporter reporter;
  EXPECT_EQ(Build(rig, {file}, image, reporter), IsoBuildResult::kFailed);
  // Nothing was created, so the log has the one error and no line about a deletion.
  EXPECT_EQ(reporter.log, std::vector<std::string>{CannotCreateText(image, std::strerror(ENOENT))});
}

TEST(Iso9660Image, FileThatShrankIsPaddedAndReported) {
  TempDir dir;
  const std::string file = MakeFile(dir / "f", 5000, 3);
  TreeRig rig;
  rig.tree.AddFileList({file}, nullptr);
  // Shrunk after it was added, so the tree keeps the 5000 bytes it recorded and the plan reserves
  // three sectors for them.
  std::filesystem::resize_file(file, 1000);
  CollectingReporter reporter;
  const std::string image = dir / "out.iso";
  ASSERT_EQ(WriteIso9660Image(rig.tree.TopLevel(), image, "", IsoTrees::kPrimaryOnly, kBuildTime,
                              reporter),
            IsoBuildResult::kSucceeded);
  EXPECT_NE(std::find(reporter.log.begin(), reporter.log.end(), kFileShrankText),
            reporter.log.end());
  // The image still describes 5000 bytes: the 1000 that were there, then zeros.
  std::vector<uint8_t> expected = test::ReadFile(file);
  expected.resize(5000, 0);
  const std::vector<uint8_t> data = test::ReadFile(image);
  // 21 sectors in front and three for the file: the size follows the recorded length and not the
  // 1000 bytes found while copying.
  ASSERT_EQ(data.size(), 24u * 2048);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), data.begin() + 21 * 2048));
}

TEST(Iso9660Layout, NumbersUpTo65535DirectoriesAndRefusesMore) {
  TreeRig rig;
  TDirectoryRecord directory;
  // Built from bare records, with no files on disk. All share the name "d", which AddRecord
  // accepts, while adding by path refuses a duplicate.
  directory.LongName = directory.IsoName = "d";
  directory.FileFlags = kIsoFlagDirectory;
  FsNode* top = rig.tree.AddRecord(nullptr, directory);
  // Adds kMaxIsoDirectories - 2 children. With the top directory and the root that makes exactly
  // the number allowed.
  for (size_t i = 1; i < kMaxIsoDirectories - 1; ++i) rig.tree.AddRecord(top, directory);
  IsoLayout layout;
  EXPECT_EQ(PlanIsoLayout(rig.tree.TopLevel(), IsoTrees::kPrimaryOnly, kBuildTime, layout), "");
  // The count leaves out the root, but the root takes number 1. The last of the 65534 directories
  // counted here therefore gets number 65535, the largest that fits the path table's 16-bit parent
  // field.
  EXPECT_EQ(layout.directoryCount, kMaxIsoDirectories - 1);
  EXPECT_EQ(top->children.back()->record.DirectoryNumber, 65535);

  // One directory more would need number 65536, so planning returns the error text in place of the
  // empty string that means success.
  rig.tree.AddRecord(top, directory);
  EXPECT_EQ(PlanIsoLayout(rig.tree.TopLevel(), IsoTrees::kPrimaryOnly, kBuildTime, layout),
            kTooManyDirectoriesText);
  // BuildImage meets the same refusal and shows it in a message box. The output must not have been
  // created by then.
  EXPECT_TRUE(rig.tree.BuildImage("unused.iso"));
  EXPECT_EQ(rig.ui.BoxTexts(), std::vector<std::string>{std::string(kTooManyDirectoriesText)});
  EXPECT_FALSE(std::filesystem::exists("unused.iso"));
}

}  // namespace
}  // namespace kl
