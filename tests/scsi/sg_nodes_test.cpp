#include "scsi/sg_nodes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "scsi/fake_sysfs.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

SgNode Node(std::string path, int host, int channel, int id, int lun, int type,
            std::string blockPath = "", uint32_t maxTransfer = 0) {
  return {std::move(path), host, channel, id, lun, type, std::move(blockPath), maxTransfer};
}

TEST(SgNodes, ParsesHostChannelTargetLun) {
  EXPECT_EQ(ParseHctl("1:0:0:0"), (std::array<int, 4>{1, 0, 0, 0}));
  EXPECT_EQ(ParseHctl("12:3:45:6"), (std::array<int, 4>{12, 3, 45, 6}));
  for (const char* bad : {"", "1:0:0", "1:0:0:0:0", "a:0:0:0", "1::0:0", "1:0:0:-1", "1:0:0:0 "}) {
    EXPECT_EQ(ParseHctl(bad), std::nullopt) << bad;
  }
}

TEST(SgNodes, AdaptersAreHostNumbersEvenWhenSparse) {
  const std::vector<SgNode> nodes = {
      Node("/dev/sg0", 0, 0, 0, 0, 0),  // the hard disk
      Node("/dev/sg1", 1, 0, 0, 0, 5),  // SATA drive on host 1
      Node("/dev/sg2", 4, 0, 1, 0, 5),  // PATA slave on host 4
      Node("/dev/sg5", 6, 0, 0, 0, 5),
  };
  const SgAdapterMap map = MapSgNodes(nodes);
  EXPECT_EQ(map.adapterCount, 7);
  EXPECT_THAT(map.addresses,
              ElementsAre(SgAddress{1, 0, 1}, SgAddress{4, 1, 2}, SgAddress{6, 0, 3}));
}

// SAS expanders number targets far beyond 7, and a USB bridge may put the drive behind LUN 1:
// both are scanned, and LUN 0 drives keep the host number as adapter.
TEST(SgNodes, TargetsAboveSevenAndLunsAboveZeroAreScanned) {
  const std::vector<SgNode> nodes = {
      Node("/dev/sg0", 4, 0, 8, 0, 5),    // SAS target 8
      Node("/dev/sg1", 4, 0, 2, 1, 5),    // LUN 1 of target 2 on host 4
      Node("/dev/sg2", 4, 0, 2, 0, 0),    // LUN 0 of the same target: a card reader
      Node("/dev/sg3", 2, 0, 200, 0, 5),  // a high SAS target id
      Node("/dev/sg4", 2, 0, 256, 0, 5),  // does not fit a target byte
  };
  const SgAdapterMap map = MapSgNodes(nodes);
  EXPECT_THAT(map.addresses,
              ElementsAre(SgAddress{0, 2, 1}, SgAddress{2, 200, 3}, SgAddress{4, 8, 0}));
  EXPECT_EQ(map.adapterCount, 5);
}

TEST(SgNodes, FurtherChannelsAndHugeHostNumbersGetFreeAdapters) {
  const std::vector<SgNode> nodes = {
      Node("/dev/sg0", 1, 0, 0, 0, 5),
      Node("/dev/sg1", 1, 1, 0, 0, 5),    // same host and id on another channel
      Node("/dev/sg2", 300, 0, 0, 0, 5),  // beyond what an adapter byte holds
  };
  const SgAdapterMap map = MapSgNodes(nodes);
  EXPECT_THAT(map.addresses,
              ElementsAre(SgAddress{0, 0, 1}, SgAddress{1, 0, 0}, SgAddress{2, 0, 2}));
  EXPECT_EQ(map.adapterCount, 3);
  EXPECT_EQ(MapSgNodes({}).adapterCount, 0);
}

TEST(SgNodes, ListsGenericNodesWithTheirBlockSiblingsAndQueueLimits) {
  test::TempDir dir;
  test::FakeSysfs sysfs(dir.Path());
  sysfs.AddDevice("6:0:0:0", 5, 10, 1, 120);  // 120 KiB, hardware 240
  sysfs.AddDevice("1:0:1:0", 5, 2, 0);        // no limit files
  sysfs.AddDevice("0:0:0:0", 0, 0, -1);       // a disk, no CD driver
  sysfs.AddDevice("7:0:0:0", 5, 4, -1);       // a CD drive the CD driver did not take
  const SgPaths paths = sysfs.Paths();
  fs::create_directories(paths.sysfsClass / "sg5");  // no device link
  // Older kernels link the block sibling as "block:srN".
  fs::create_directories(dir.Path() / "devices" / "3:0:0:0" / "block:sr7" / "queue");
  std::ofstream(dir.Path() / "devices" / "3:0:0:0" / "block:sr7" / "queue" / "max_sectors_kb")
      << "64\n";
  fs::create_directories(paths.sysfsClass / "sg3");
  fs::create_directory_symlink(dir.Path() / "devices" / "3:0:0:0",
                               paths.sysfsClass / "sg3" / "device");

  EXPECT_THAT(ListSgNodes(paths),
              ElementsAre(Node(sysfs.Dev("sg0"), 0, 0, 0, 0, 0),
                          Node(sysfs.Dev("sg2"), 1, 0, 1, 0, 5, sysfs.Dev("sr0")),
                          Node(sysfs.Dev("sg3"), 3, 0, 0, 0, -1, sysfs.Dev("sr7"), 65536),
                          Node(sysfs.Dev("sg4"), 7, 0, 0, 0, 5),
                          Node(sysfs.Dev("sg10"), 6, 0, 0, 0, 5, sysfs.Dev("sr1"), 122880)));
}

TEST(SgNodes, ListsBlockNodesForWhenThereIsNoGenericDriver) {
  test::TempDir dir;
  test::FakeSysfs sysfs(dir.Path());
  sysfs.AddDevice("2:0:0:0", 5, -1, 1, 64);
  sysfs.AddDevice("1:0:0:0", 5, -1, 0);
  const SgPaths paths = sysfs.Paths();
  fs::create_directories(paths.blockClass / "sda");  // not a CD node
  EXPECT_TRUE(ListSgNodes(paths).empty());
  EXPECT_THAT(ListSrNodes(paths), ElementsAre(Node(sysfs.Dev("sr0"), 1, 0, 0, 0, 5),
                                              Node(sysfs.Dev("sr1"), 2, 0, 0, 0, 5, "", 65536)));
}

}  // namespace
}  // namespace kl
