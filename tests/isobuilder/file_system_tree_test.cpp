// The file system tree: what adding a path makes of it, what is refused, and removal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "iso_test_support.h"
#include "isobuilder/iso_texts.h"

namespace kl {
namespace {

using test::FindNode;
using test::MakeDirectory;
using test::MakeFile;
using test::TempDir;
using test::TreeRig;

// Returns the ISO names in list order, so one comparison checks which nodes are present and in
// what order.
std::vector<std::string> Names(const FsNodeList& nodes) {
  std::vector<std::string> names;
  for (const auto& node : nodes) names.push_back(node->record.IsoName);
  return names;
}

// The expected length is 33 fixed bytes plus the name, padded to an even total: 1 gives 34, 2
// gives 35 and so 36, 10 gives 43 and so 44. The longest case ends at 254, the largest even number
// that the record's one-byte length field can hold.
struct RecordCase {
  const char* name;
  size_t length;
  int recordLength;
};

class RecordLengths : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordLengths, FollowTheNameLength) {
  TempDir dir;
  const std::string name(GetParam().length, 'q');
  TreeRig rig;
  FsNode* node = rig.tree.AddPath(nullptr, MakeFile(dir / name, 3));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->record.RecordLength, GetParam().recordLength);
  EXPECT_EQ(node->record.IsoNameLength, GetParam().length);
  EXPECT_EQ(node->record.LongNameLength, GetParam().length);
}

INSTANTIATE_TEST_SUITE_P(Names, RecordLengths,
                         testing::Values(RecordCase{"One", 1, 34}, RecordCase{"Two", 2, 36},
                                         RecordCase{"Ten", 10, 44},
                                         RecordCase{"Longest", kMaxIsoNameLength, 254}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileSystemTree, RecordCarriesNameSizeDateAndSource) {
  TempDir dir;
  const std::string path = MakeFile(dir / "readme.txt", 1234);
  // Access and modification time, in that order. They are set before the path is added, because
  // the record's date is expected to come from the file as it is then.
  const timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  TreeRig rig;
  FsNode* node = rig.tree.AddPath(nullptr, path);
  ASSERT_NE(node, nullptr);
  const TDirectoryRecord& record = node->record;
  EXPECT_EQ(record.IsoName, "readme.txt");  // case kept: no alternate names here
  EXPECT_EQ(record.LongName, "readme.txt");
  EXPECT_EQ(record.SourcePath, path);
  EXPECT_EQ(record.DataLength, 1234u);
  EXPECT_EQ(record.VolumeSequenceNumber, 1);
  // The expected date is converted at run time and not written out, so the test does not depend on
  // the machine's time zone.
  EXPECT_EQ(record.RecordingDate, LocalDateTime::FromTime(1600000000));
}

// The expected flags are a sum of bits: 0x01 for a name starting with a dot, 0x02 for a directory,
// 0x10 for an entry without write permission. The hidden read-only directory therefore expects
// 0x01 + 0x02 + 0x10 = 0x13.
struct FlagCase {
  const char* name;
  bool directory;
  const char* fileName;
  mode_t mode;
  uint8_t flags;
};

class FileFlags : public testing::TestWithParam<FlagCase> {};

TEST_P(FileFlags, FollowModeAndName) {
  const FlagCase& c = GetParam();
  TempDir dir;
  const std::string path =
      c.directory ? MakeDirectory(dir / c.fileName) : MakeFile(dir / c.fileName, 1);
  // Sets the mode exactly, whatever the umask made of it at creation.
  ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
  TreeRig rig;
  FsNode* node = rig.tree.AddPath(nullptr, path);
  // The mode goes back before the ASSERT below, which can leave the test early, so the temporary
  // folder is cleaned up with ordinary permissions either way.
  chmod(path.c_str(), 0755);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->record.FileFlags, c.flags);
}

INSTANTIATE_TEST_SUITE_P(Attributes, FileFlags,
                         testing::Values(FlagCase{"PlainFile", false, "f", 0644, 0x00},
                                         FlagCase{"ReadOnlyFile", false, "f", 0444, 0x10},
                                         FlagCase{"HiddenFile", false, ".f", 0644, 0x01},
                                         FlagCase{"Directory", true, "d", 0755, 0x02},
                                         FlagCase{"HiddenReadOnlyDirectory", true, ".d", 0555,
                                                  0x13}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileSystemTree, DirectoryIsAddedWithItsWholeContents) {
  TempDir dir;
  const std::string top = MakeDirectory(dir / "top");
  MakeFile(top + "/b", 1);
  MakeFile(top + "/a", 2);
  MakeDirectory(top + "/sub/deeper");
  MakeFile(top + "/sub/deeper/c", 3);
  TreeRig rig;
  // The second path ends in "/.", and its node must still be named "sub". The same directory now
  // appears twice in the tree, which is allowed because the two nodes have different parents.
  rig.tree.AddFileList({top, top + "/sub/."}, nullptr);
  EXPECT_EQ(Names(rig.tree.TopLevel()), (std::vector<std::string>{"top", "sub"}));
  FsNode* node = FindNode(rig.tree, "/top");
  ASSERT_NE(node, nullptr);
  // "b" was created before "a", yet the children come out sorted by name. The top level above
  // keeps the order in which the paths were given.
  EXPECT_EQ(Names(node->children), (std::vector<std::string>{"a", "b", "sub"}));
  ASSERT_NE(FindNode(rig.tree, "/top/sub/deeper/c"), nullptr);
  EXPECT_EQ(FindNode(rig.tree, "/top/sub/deeper/c")->record.SourcePath, top + "/sub/deeper/c");
  EXPECT_EQ(FindNode(rig.tree, "/top/sub/deeper")->parent, FindNode(rig.tree, "/top/sub"));
}

TEST(FileSystemTree, PlacementFollowsTheSelection) {
  TempDir dir;
  const std::string d = MakeDirectory(dir / "d");
  const std::string f = MakeFile(dir / "f", 1);
  const std::string g = MakeFile(dir / "g", 1);
  TreeRig rig;
  rig.tree.AddFileList({d, f}, nullptr);
  FsNode* directory = FindNode(rig.tree, "/d");
  FsNode* file = FindNode(rig.tree, "/f");

  // Both node pointers were looked up before this addition and are used after it, so the test also
  // relies on nodes keeping their address while the tree grows.
  rig.tree.AddFile(g, directory);
  EXPECT_EQ(Names(directory->children), std::vector<std::string>{"g"});
  // A file cannot hold children. Adding one path and adding a list are refused with different
  // messages, which is why both calls are made.
  rig.tree.AddFile(g, file);
  rig.tree.AddFileList({g}, file);
  EXPECT_EQ(rig.ui.BoxTexts(), (std::vector<std::string>{std::string(kSubitemToFileText),
                                                         std::string(kSubitemsToFileText)}));
  EXPECT_TRUE(file->children.empty());
  EXPECT_EQ(Names(rig.tree.TopLevel()), (std::vector<std::string>{"d", "f"}));
}

TEST(FileSystemTree, DuplicatesAreRefusedAndTheRestStillAdded) {
  TempDir dir;
  const std::string f = MakeFile(dir / "f", 1);
  const std::string d = MakeDirectory(dir / "d");
  MakeFile(d + "/f", 2);
  const std::string other = MakeDirectory(dir / "other");
  const std::string otherD = MakeDirectory(other + "/d");
  MakeFile(otherD + "/inner", 1);
  const std::string g = MakeFile(dir / "g", 1);
  TreeRig rig;
  // A duplicate is decided by name within one parent, not by source path: the second "f" is the
  // same file, but otherD is another directory that is refused because "d" is taken. "g" comes
  // after both refusals and must still be added.
  rig.tree.AddFileList({f, d, f, otherD, g}, nullptr);
  EXPECT_EQ(Names(rig.tree.TopLevel()), (std::vector<std::string>{"f", "d", "g"}));
  // The refused directory's contents did not come along.
  EXPECT_EQ(Names(FindNode(rig.tree, "/d")->children), std::vector<std::string>{"f"});

  // Both names also exist at the top level, which does not matter here. Only "f" clashes, with the
  // file that came along with "d", and the message is the one for a folder and not for the root.
  rig.tree.AddFileList({f, g}, FindNode(rig.tree, "/d"));
  EXPECT_EQ(Names(FindNode(rig.tree, "/d")->children), (std::vector<std::string>{"f", "g"}));
  EXPECT_EQ(rig.ui.BoxTexts(),
            (std::vector<std::string>{DuplicateInRootText("f"), DuplicateInRootText("d"),
                                      DuplicateInTreeText("f")}));
}

TEST(FileSystemTree, NamesAndSizesTheImageCannotHoldAreRefused) {
  TempDir dir;
  const std::string longName = MakeFile(dir / std::string(kMaxIsoNameLength + 1, 'n'), 1);
  const std::string huge = dir / "huge";
  const std::string largest = dir / "largest";
  test::WriteFile(huge, {});
  test::WriteFile(largest, {});
  // Sparse files: nothing of them is read while adding.
  std::filesystem::resize_file(huge, kMaxIsoFileSize + 1);
  std::filesystem::resize_file(largest, kMaxIsoFileSize);
  TreeRig rig;
  rig.tree.AddFileList({longName, huge, largest}, nullptr);
  EXPECT_EQ(rig.ui.BoxTexts(),
            (std::vector<std::string>{NameTooLongText(longName), FileTooLargeText(huge)}));
  // Exactly kMaxIsoFileSize is accepted and one byte more is refused. The size fills the 32-bit
  // length field completely, hence 0xFFFFFFFF.
  ASSERT_EQ(rig.tree.TopLevel().size(), 1u);
  EXPECT_EQ(rig.tree.TopLevel().front()->record.DataLength, 0xFFFFFFFFu);
}

TEST(FileSystemTree, LinksAndSpecialFiles) {
  TempDir dir;
  const std::string top = MakeDirectory(dir / "top");
  const std::string target = MakeFile(dir / "target", 4321);
  ASSERT_EQ(symlink(target.c_str(), (top + "/to-file").c_str()), 0);
  ASSERT_EQ(symlink(top.c_str(), (top + "/loop").c_str()), 0);  // would recurse for ever
  ASSERT_EQ(symlink((dir / "nowhere").c_str(), (top + "/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((top + "/fifo").c_str(), 0644), 0);
  MakeFile(top + "/plain", 1);
  TreeRig rig;
  rig.tree.AddFileList({top, dir / "missing"}, nullptr);

  EXPECT_EQ(Names(FindNode(rig.tree, "/top")->children),
            (std::vector<std::string>{"plain", "to-file"}));
  // A link to a file is followed for its size but keeps its own path as the source: 4321 bytes are
  // the target's, while the path is the link's.
  const TDirectoryRecord& link = FindNode(rig.tree, "/top/to-file")->record;
  EXPECT_EQ(link.DataLength, 4321u);
  EXPECT_EQ(link.SourcePath, top + "/to-file");
  // The fifo and the link to a directory are logged. The dangling link and the missing path are
  // left out without a log line or a message box.
  EXPECT_EQ(rig.treeLog, (std::vector<std::string>{SpecialFileSkippedText(top + "/fifo"),
                                                   SymlinkToDirectoryText(top + "/loop")}));
  EXPECT_TRUE(rig.ui.Boxes().empty());
}

TEST(FileSystemTree, RemovingANodeTakesItsSubtree) {
  TempDir dir;
  const std::string a = MakeDirectory(dir / "a");
  MakeDirectory(a + "/b/c");
  MakeFile(a + "/b/c/f", 1);
  MakeFile(a + "/z", 1);
  const std::string y = MakeFile(dir / "y", 1);
  TreeRig rig;
  rig.tree.AddFileList({a, y}, nullptr);
  // Takes "b", "c" and "f" out together. Nodes are looked up afresh after each removal, since
  // pointers into a removed subtree must not be used again.
  rig.tree.Remove(FindNode(rig.tree, "/a/b"));
  EXPECT_EQ(Names(FindNode(rig.tree, "/a")->children), std::vector<std::string>{"z"});
  rig.tree.Remove(FindNode(rig.tree, "/a"));
  EXPECT_EQ(Names(rig.tree.TopLevel()), std::vector<std::string>{"y"});
}

TEST(FileSystemTree, BuildIsRefusedWithoutFilesOrFileName) {
  TempDir dir;
  TreeRig rig;
  // BuildImage answers true in both refused cases, so the refusal has to be read from the message
  // box, the null Builder and the missing output file. This first call has a usable name but an
  // empty tree; the second has a file but no name.
  EXPECT_TRUE(rig.tree.BuildImage(dir / "out.iso"));
  rig.tree.AddFile(MakeFile(dir / "f", 1), nullptr);
  EXPECT_TRUE(rig.tree.BuildImage(""));
  EXPECT_EQ(rig.ui.BoxTexts(), (std::vector<std::string>{std::string(kNoFilesToBuildText),
                                                         std::string(kSaveFileNameEmptyText)}));
  EXPECT_EQ(rig.tree.Builder(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.iso"));
}

}  // namespace
}  // namespace kl
