// A build as the builder window runs it: BuildImage starts the writer on a worker thread, the
// log and the bar reach the status view through the user-interface thread, and the end of the
// thread lets the status close.
#include <gtest/gtest.h>

#include "iso_readback.h"
#include "iso_test_support.h"
#include "isobuilder/iso_texts.h"

namespace kl {
namespace {

using test::MakeDirectory;
using test::MakeFile;
using test::TempDir;
using test::TreeRig;

void RunToEnd(TreeRig& rig) {
  rig.uiThread.RunUntil([&] { return rig.status.CloseAllowed(); });
}

TEST(IsoBuildThread, LogsProgressesAndLetsTheStatusClose) {
  TempDir dir;
  const std::string d = MakeDirectory(dir / "d");
  for (int i = 0; i < 12; ++i) MakeFile(d + "/f" + std::to_string(i), 1000u * i, i);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  rig.tree.VolumeLabel = "KESTRAL";
  rig.tree.AddFile(d, nullptr);
  ASSERT_FALSE(rig.tree.BuildImage(image));
  EXPECT_TRUE(rig.tree.Building());
  EXPECT_FALSE(rig.status.CloseAllowed());
  RunToEnd(rig);

  EXPECT_FALSE(rig.tree.Building());
  EXPECT_TRUE(rig.status.OkVisible());
  ASSERT_NE(rig.tree.Builder(), nullptr);
  EXPECT_EQ(rig.tree.Builder()->Result(), IsoBuildResult::kSucceeded);
  EXPECT_EQ(rig.view.operationCaption, kBuildingFileSystemCaption);
  EXPECT_EQ(rig.view.log, (std::vector<std::string>{
                              std::string(kPvdWrittenText), std::string(kTypeLPathTableWrittenText),
                              std::string(kTypeMPathTableWrittenText),
                              std::string(kFileAllocationTableWrittenText),
                              std::string(kFileAreaWrittenText), WrittenSuccessfullyText(image)}));
  // Shown at 0, then after each of the 13 nodes the rounded share: every value differs.
  EXPECT_EQ(rig.view.totalHistory,
            (std::vector<int>{0, 8, 15, 23, 31, 38, 46, 54, 62, 69, 77, 85, 92, 100}));
  if (auto readBack = test::ReadWithLibiso9660(image)) {
    EXPECT_EQ(readBack->volumeId, "KESTRAL");
  }
  test::ExpectImageHolds(image, {d});

  // The same tree builds again over the same file.
  rig.status.Acknowledge();
  ASSERT_FALSE(rig.tree.BuildImage(image));
  RunToEnd(rig);
  EXPECT_EQ(rig.tree.Builder()->Result(), IsoBuildResult::kSucceeded);
  EXPECT_EQ(rig.view.log.size(), 6u);
  test::ExpectImageHolds(image, {d});
}

TEST(IsoBuildThread, CancelStopsBeforeTheNextFileAndRemovesTheImage) {
  TempDir dir;
  const std::string a = MakeFile(dir / "a", 3000, 1);
  const std::string b = MakeFile(dir / "b", 3000, 2);
  const std::string image = dir / "out.iso";
  TreeRig rig;
  rig.tree.AddFileList({a, b}, nullptr);
  ASSERT_FALSE(rig.tree.BuildImage(image));
  // The writer waits for this thread at its first log line, before any file is copied.
  rig.status.Cancel();
  EXPECT_FALSE(rig.status.CancelEnabled());
  RunToEnd(rig);

  EXPECT_EQ(rig.tree.Builder()->Result(), IsoBuildResult::kCancelled);
  ASSERT_GE(rig.view.log.size(), 2u);
  EXPECT_EQ(rig.view.log[rig.view.log.size() - 2], kIsoBuildCancelledText);
  EXPECT_EQ(rig.view.log.back(), DeletedText(image));
  EXPECT_FALSE(std::filesystem::exists(image));
  EXPECT_TRUE(rig.status.OkVisible());

  // A new build starts with a clear cancel flag.
  rig.status.Acknowledge();
  ASSERT_FALSE(rig.tree.BuildImage(image));
  EXPECT_FALSE(rig.status.CancelRequested());
  RunToEnd(rig);
  EXPECT_EQ(rig.tree.Builder()->Result(), IsoBuildResult::kSucceeded);
}

TEST(IsoBuildThread, TreeStaysUnchangedWhileBuilding) {
  TempDir dir;
  const std::string a = MakeFile(dir / "a", 10);
  const std::string b = MakeFile(dir / "b", 10);
  TreeRig rig;
  rig.tree.AddFile(a, nullptr);
  ASSERT_FALSE(rig.tree.BuildImage(dir / "out.iso"));
  rig.tree.AddFile(b, nullptr);
  rig.tree.Remove(rig.tree.TopLevel().front().get());
  EXPECT_TRUE(rig.tree.BuildImage(dir / "other.iso"));
  RunToEnd(rig);
  EXPECT_EQ(rig.tree.TopLevel().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "other.iso"));
}

}  // namespace
}  // namespace kl
