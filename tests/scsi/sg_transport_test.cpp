#include "scsi/sg_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/scripted_ui_services.h"
#include "scsi/composite_transport.h"
#include "scsi/device_layer.h"
#include "scsi/fake_transport.h"
#include "scsi/scsi_texts.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

SgNode Node(std::string path, int host, int channel, int id, int lun, int type) {
  return {std::move(path), host, channel, id, lun, type};
}

TEST(SgTransport, ParsesHostChannelTargetLun) {
  EXPECT_EQ(ParseHctl("1:0:0:0"), (std::array<int, 4>{1, 0, 0, 0}));
  EXPECT_EQ(ParseHctl("12:3:45:6"), (std::array<int, 4>{12, 3, 45, 6}));
  for (const char* bad : {"", "1:0:0", "1:0:0:0:0", "a:0:0:0", "1::0:0", "1:0:0:-1", "1:0:0:0 "}) {
    EXPECT_EQ(ParseHctl(bad), std::nullopt) << bad;
  }
}

TEST(SgTransport, AdaptersAreHostNumbersEvenWhenSparse) {
  const std::vector<SgNode> nodes = {
      Node("/dev/sg0", 0, 0, 0, 0, 0),  // the hard disk
      Node("/dev/sg1", 1, 0, 0, 0, 5),  // SATA drive on host 1
      Node("/dev/sg2", 4, 0, 1, 0, 5),  // PATA slave on host 4
      Node("/dev/sg3", 4, 0, 8, 0, 5),  // target 8 is never scanned
      Node("/dev/sg4", 4, 0, 2, 1, 5),  // LUN 1 neither
      Node("/dev/sg5", 6, 0, 0, 0, 5),
  };
  const SgAdapterMap map = MapSgNodes(nodes);
  EXPECT_EQ(map.adapterCount, 7);
  EXPECT_THAT(map.addresses,
              ElementsAre(SgAddress{1, 0, 1}, SgAddress{4, 1, 2}, SgAddress{6, 0, 5}));
}

TEST(SgTransport, FurtherChannelsAndHugeHostNumbersGetFreeAdapters) {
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

TEST(SgTransport, ListsNodesFromSysfs) {
  test::TempDir dir;
  const fs::path devices = dir.Path() / "devices";
  const fs::path classDir = dir.Path() / "class";
  auto add = [&](const std::string& sg, const std::string& hctl, const char* type) {
    fs::create_directories(devices / hctl);
    if (type) std::ofstream(devices / hctl / "type") << type << "\n";
    fs::create_directories(classDir / sg);
    fs::create_directory_symlink(devices / hctl, classDir / sg / "device");
  };
  add("sg10", "6:0:0:0", "5");
  add("sg2", "1:0:1:0", "5");
  add("sg0", "0:0:0:0", "0");
  add("sg3", "2:0:0:0", nullptr);
  add("sgx", "3:0:0:0", "5");
  fs::create_directories(classDir / "sg4");  // no device link
  const std::vector<SgNode> nodes = ListSgNodes({classDir, "/dev"});
  EXPECT_THAT(nodes,
              ElementsAre(Node("/dev/sg0", 0, 0, 0, 0, 0), Node("/dev/sg2", 1, 0, 1, 0, 5),
                          Node("/dev/sg3", 2, 0, 0, 0, -1), Node("/dev/sg10", 6, 0, 0, 0, 5)));
}

TEST(SgTransport, UnopenableDrivesDisableTheLayerWithOneBox) {
  // A CD device whose node is not a SCSI generic node: it cannot be used, and the user is told.
  test::TempDir dir;
  fs::create_directories(dir.Path() / "devices" / "1:0:0:0");
  std::ofstream(dir.Path() / "devices" / "1:0:0:0" / "type") << "5\n";
  fs::create_directories(dir.Path() / "class" / "sg1");
  fs::create_directory_symlink(dir.Path() / "devices" / "1:0:0:0",
                               dir.Path() / "class" / "sg1" / "device");
  fs::create_directories(dir.Path() / "dev");
  std::ofstream(dir.Path() / "dev" / "sg1") << "not a device";
  const SgPaths paths{dir.Path() / "class", dir.Path() / "dev"};

  SgTransport transport(paths);
  EXPECT_TRUE(transport.Unavailable());
  EXPECT_EQ(transport.HostAdapterCount(), 0);

  ScriptedUiServices ui;
  FakeClock clock;
  auto layer = StartDeviceLayer(ui, clock, nullptr, paths);
  const std::string node = (dir.Path() / "dev" / "sg1").string();
  EXPECT_THAT(ui.BoxTexts(),
              ElementsAre(SgUnavailableText(node + ": Inappropriate ioctl for device")));
  EXPECT_EQ(ui.Boxes()[0].kind, BoxKind::kError);
  EXPECT_TRUE(layer->DriveList().empty());
}

TEST(SgTransport, NoCdDevicesIsNoFailure) {
  test::TempDir dir;
  fs::create_directories(dir.Path() / "devices" / "0:0:0:0");
  std::ofstream(dir.Path() / "devices" / "0:0:0:0" / "type") << "0\n";
  fs::create_directories(dir.Path() / "class" / "sg0");
  fs::create_directory_symlink(dir.Path() / "devices" / "0:0:0:0",
                               dir.Path() / "class" / "sg0" / "device");
  SgTransport transport({dir.Path() / "class", dir.Path() / "dev"});
  EXPECT_FALSE(transport.Unavailable());
  EXPECT_EQ(transport.HostAdapterCount(), 0);
  ScsiRequest request;
  transport.Execute(request);
  EXPECT_EQ(request.status, kSrbStatusNoDevice);
}

TEST(SgTransport, ReasonsForNodesThatCannotBeOpened) {
  EXPECT_EQ(SgOpenFailureReason("/dev/sg1", EACCES, "cdrom", false),
            "permission denied on /dev/sg1: the user is not in the group \"cdrom\" that owns it");
  EXPECT_EQ(SgOpenFailureReason("/dev/sg1", EACCES, "optical", true),
            "permission denied on /dev/sg1 (group \"optical\")");
  EXPECT_EQ(SgOpenFailureReason("/dev/sg1", EPERM, "", false), "permission denied on /dev/sg1");
  EXPECT_EQ(SgOpenFailureReason("/dev/sg1", ENXIO, "", false),
            "/dev/sg1: No such device or address");
  EXPECT_EQ(SgUnavailableText("permission denied on /dev/sg1"),
            "SCSI generic access (/dev/sg*) not available: permission denied on /dev/sg1.  SCSI "
            "Interface disabled.");
}

TEST(SgTransport, BuildsTheSgIoHeader) {
  std::array<uint8_t, 2352> buffer{};
  std::array<uint8_t, kSgSenseBufferSize> sense{};
  struct Case {
    const char* name;
    uint8_t opcode;
    DataDirection direction;
    uint32_t timeoutMs;
    int sgDirection;
    uint32_t length;
    uint32_t timeout;
  };
  const Case cases[] = {
      {"READ CD", 0xBE, DataDirection::kFromDevice, 0, SG_DXFER_FROM_DEV, 2352, 30000},
      {"WRITE(10)", 0x2A, DataDirection::kToDevice, 0, SG_DXFER_TO_DEV, 2352, 200000},
      {"WRITE(12)", 0xAA, DataDirection::kToDevice, 0, SG_DXFER_TO_DEV, 2352, 200000},
      {"SEND CUE SHEET", 0x5D, DataDirection::kToDevice, 0, SG_DXFER_TO_DEV, 2352, 30000},
      {"MODE SELECT", 0x55, DataDirection::kToDevice, 0, SG_DXFER_TO_DEV, 2352, 30000},
      {"TEST UNIT READY", 0x00, DataDirection::kFromDevice, 0, SG_DXFER_NONE, 0, 30000},
      {"START STOP", 0x1B, DataDirection::kToDevice, 0, SG_DXFER_NONE, 0, 300000},
      {"PREVENT ALLOW", 0x1E, DataDirection::kToDevice, 0, SG_DXFER_NONE, 0, 30000},
      {"SET CD SPEED", 0xBB, DataDirection::kToDevice, 0, SG_DXFER_NONE, 0, 30000},
      {"SYNCHRONIZE CACHE", 0x35, DataDirection::kToDevice, 0, SG_DXFER_NONE, 0, 3600000},
      {"CLOSE", 0x5B, DataDirection::kToDevice, 0, SG_DXFER_NONE, 0, 3600000},
      {"no direction", 0x12, DataDirection::kNone, 0, SG_DXFER_NONE, 0, 30000},
      {"own timeout", 0x43, DataDirection::kFromDevice, 5000, SG_DXFER_FROM_DEV, 2352, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScsiRequest request;
    request.cdbLength = 10;
    request.cdb[0] = c.opcode;
    request.cdb[9] = 0x77;
    request.direction = c.direction;
    request.buffer = buffer.data();
    request.bufferLength = static_cast<uint32_t>(buffer.size());
    request.timeoutMs = c.timeoutMs;
    const sg_io_hdr_t header = BuildSgIoHeader(request, sense);
    EXPECT_EQ(header.interface_id, 'S');
    EXPECT_EQ(header.dxfer_direction, c.sgDirection);
    EXPECT_EQ(header.dxfer_len, c.length);
    EXPECT_EQ(header.dxferp, c.length ? static_cast<void*>(buffer.data()) : nullptr);
    EXPECT_EQ(header.cmd_len, 10);
    EXPECT_EQ(header.cmdp, request.cdb.data());
    EXPECT_EQ(header.sbp, sense.data());
    EXPECT_EQ(header.mx_sb_len, kSgSenseBufferSize);
    EXPECT_EQ(header.timeout, c.timeout);
  }
}

sg_io_hdr_t Result(int direction, unsigned length, int resid, uint8_t status, uint16_t host,
                   uint16_t driver, uint8_t senseWritten) {
  sg_io_hdr_t header{};
  header.dxfer_direction = direction;
  header.dxfer_len = length;
  header.resid = resid;
  header.status = status;
  header.masked_status = static_cast<unsigned char>((status >> 1) & 0x7F);
  header.host_status = host;
  header.driver_status = driver;
  header.sb_len_wr = senseWritten;
  return header;
}

TEST(SgTransport, ReadsTheResults) {
  std::array<uint8_t, kSgSenseBufferSize> fixed{0x70, 0, 0x05, 0, 0, 0, 0, 0x0A};
  fixed[12] = 0x24;
  std::array<uint8_t, kSgSenseBufferSize> descriptor{0x72, 0x03, 0x11, 0x05};
  struct Case {
    const char* name;
    sg_io_hdr_t header;
    bool delivered;
    std::span<const uint8_t> sense;
    uint8_t status;
    uint32_t transferred;
    uint8_t key, asc, ascq;
  };
  const Case cases[] = {
      {"good",
       Result(SG_DXFER_FROM_DEV, 100, 66, 0, 0, 0, 0),
       true,
       {},
       kSrbStatusComplete,
       34,
       0,
       0,
       0},
      {"good with sense attached", Result(SG_DXFER_FROM_DEV, 100, 0, 0, 0, 0x08, 18), true, fixed,
       kSrbStatusComplete, 100, 0, 0, 0},
      {"odd resid",
       Result(SG_DXFER_FROM_DEV, 100, 500, 0, 0, 0, 0),
       true,
       {},
       kSrbStatusComplete,
       0,
       0,
       0,
       0},
      {"no data phase",
       Result(SG_DXFER_NONE, 0, 0, 0, 0, 0, 0),
       true,
       {},
       kSrbStatusComplete,
       0,
       0,
       0,
       0},
      {"check condition", Result(SG_DXFER_TO_DEV, 100, 100, 0x02, 0, 0x08, 18), true, fixed,
       kSrbStatusError, 0, 0x05, 0x24, 0x00},
      {"descriptor sense", Result(SG_DXFER_FROM_DEV, 100, 100, 0x02, 0, 0x08, 8), true, descriptor,
       kSrbStatusError, 0, 0x03, 0x11, 0x05},
      {"sense beyond what was written", Result(SG_DXFER_FROM_DEV, 100, 100, 0x02, 0, 0x08, 3), true,
       fixed, kSrbStatusError, 0, 0x05, 0, 0},
      {"host timeout",
       Result(SG_DXFER_FROM_DEV, 100, 100, 0, 0x03, 0, 0),
       true,
       {},
       kSrbStatusError,
       0,
       0,
       0,
       0},
      {"driver timeout",
       Result(SG_DXFER_FROM_DEV, 100, 100, 0, 0, 0x06, 0),
       true,
       {},
       kSrbStatusError,
       0,
       0,
       0,
       0},
      {"ioctl refused",
       Result(SG_DXFER_TO_DEV, 100, 0, 0, 0, 0, 0),
       false,
       {},
       kSrbStatusError,
       0,
       0,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScsiRequest request;
    request.sense.fill(0xEE);
    request.transferred = 999;
    request.scsiStatus = 0xEE;
    ApplySgIoResult(c.header, c.delivered, c.sense, request);
    EXPECT_EQ(request.status, c.status);
    // The target's own status byte, whatever the mapping made of it; none when nothing was
    // delivered.
    EXPECT_EQ(request.scsiStatus, c.delivered ? c.header.status : 0);
    EXPECT_EQ(request.transferred, c.transferred);
    EXPECT_EQ(request.sense[2] & 0x0F, c.key);
    EXPECT_EQ(request.sense[12], c.asc);
    EXPECT_EQ(request.sense[13], c.ascq);
  }
}

TEST(SgTransport, FixedFormatSense) {
  const std::array<uint8_t, 4> descriptor{0x73, 0x06, 0x29, 0x00};
  const auto fixed = FixedFormatSense(descriptor);
  EXPECT_EQ(fixed[0], 0x71);
  EXPECT_EQ(fixed[2], 0x06);
  EXPECT_EQ(fixed[12], 0x29);
  const std::array<uint8_t, 2> shortDescriptor{0x72, 0x02};
  EXPECT_EQ(FixedFormatSense(shortDescriptor)[12], 0);
  EXPECT_EQ(FixedFormatSense({})[0], 0);
}

TEST(CompositeTransport, NumbersTheAdaptersOfEachPartAfterThoseBefore) {
  auto real = std::make_unique<test::FakeTransport>();
  auto emulated = std::make_unique<test::FakeTransport>();
  real->adapters = 3;
  emulated->adapters = 1;
  test::FakeTransport* realPart = real.get();
  test::FakeTransport* emulatedPart = emulated.get();
  std::vector<std::unique_ptr<ScsiTransport>> parts;
  parts.push_back(std::move(real));
  parts.push_back(nullptr);
  parts.push_back(std::move(emulated));
  CompositeTransport composite(std::move(parts));
  EXPECT_EQ(composite.HostAdapterCount(), 4);

  ScsiRequest request;
  request.haId = 3;
  composite.Execute(request);
  EXPECT_EQ(request.haId, 3);  // the caller's request keeps its address
  ASSERT_EQ(emulatedPart->requests.size(), 1u);
  EXPECT_EQ(emulatedPart->requests[0].haId, 0);
  request.haId = 2;
  composite.Execute(request);
  ASSERT_EQ(realPart->requests.size(), 1u);
  EXPECT_EQ(realPart->requests[0].haId, 2);
  request.haId = 4;
  composite.Execute(request);
  EXPECT_EQ(request.status, kSrbStatusNoDevice);
}

}  // namespace
}  // namespace kl
