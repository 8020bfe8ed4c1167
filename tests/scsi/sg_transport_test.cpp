/*
 * Tests the path of a SCSI command or exclusive claim from an adapter and target address down to a
 * device node, against a fake sysfs tree and a fake kernel that records opens, commands and
 * reserved sizes. Most tests set up the sysfs entries and node states first and then build the
 * transport, since its constructor scans and tries the nodes; states changed later show what
 * happens when a drive is taken or lost after start-up. Some go through the device layer, to check
 * the drive list and message boxes too. A few use real files and system calls, and the last test
 * covers several transports joined into one.
 */
#include "scsi/sg_transport.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "scsi/composite_transport.h"
#include "scsi/device_layer.h"
#include "scsi/drive_claim.h"
#include "scsi/fake_sg_system.h"
#include "scsi/fake_sysfs.h"
#include "scsi/fake_transport.h"
#include "scsi/mmc_commands.h"
#include "scsi/scsi_texts.h"
#include "scsi/sense_texts.h"
#include "support/fake_clock.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A drive answering every SG_IO with success, and INQUIRY as a CD-R drive.
int AnswerAsADrive(const std::string& /*path*/, sg_io_hdr_t& header) {
  // Commands other than a reading INQUIRY leave the header untouched, so they succeed with
  // whatever status and residual the caller had set.
  const uint8_t* cdb = header.cmdp;
  if (cdb[0] == 0x12 && header.dxfer_direction == SG_DXFER_FROM_DEV) {
    // Byte 0 is the peripheral type, 5 for CD devices, and byte 4 counts the bytes after itself:
    // 0x1F is 31, and 5 + 31 gives the 36 bytes of the array.
    uint8_t answer[36] = {0x05, 0x80, 0x00, 0x02, 0x1F};
    // The text is 8 characters of vendor, 16 of product and 4 of revision, padded with spaces.
    // Those 28 bytes from offset 8 end exactly at 36, and the terminating zero is not copied.
    std::memcpy(answer + 8, "VENDOR  PRODUCT         1.00", 28);
    // A short buffer cuts the answer and a long one leaves a residual: for 96 bytes asked, 36 are
    // copied and resid becomes 60. For the 36 bytes the tests ask, resid is 0, which is why
    // transferred comes out as 36.
    const unsigned n = std::min<unsigned>(sizeof answer, header.dxfer_len);
    std::memcpy(header.dxferp, answer, n);
    header.resid = static_cast<int>(header.dxfer_len - n);
  }
  return 0;
}

// One SATA CD writer (sg1, sr0) on host 1 and a fake kernel behind it.
class SgTransportTest : public ::testing::Test {
 protected:
  SgTransportTest() : sysfs(dir.Path()) {
    // The device becomes sg1 and sr0 on host 1, with a queue limit of 120 KiB, which the tests
    // meet again as 122880 bytes.
    sysfs.AddDevice("1:0:0:0", 5, 1, 0, 120);
    // Node states are keyed by full path. A default entry is a node that opens normally; tests
    // replace it to make the node read-only, held or failing.
    system.nodes[sysfs.Dev("sg1")] = {};
    system.nodes[sysfs.Dev("sr0")] = {};
    system.sgIo = AnswerAsADrive;
  }

  // The request only points at the caller's buffer, so the buffer must live until Execute returns.
  // Its size also goes into a single CDB byte, so it must stay below 256.
  ScsiRequest Inquiry(std::span<uint8_t> buffer) {
    ScsiRequest request;
    request.haId = 1;
    request.cdbLength = 6;
    request.cdb[0] = 0x12;
    request.cdb[4] = static_cast<uint8_t>(buffer.size());
    request.direction = DataDirection::kFromDevice;
    request.buffer = buffer.data();
    request.bufferLength = static_cast<uint32_t>(buffer.size());
    return request;
  }

  // The order of these members matters: sysfs is built from the path of dir, so dir must be
  // constructed first and is destroyed last.
  test::TempDir dir;
  test::FakeSysfs sysfs;
  test::FakeSgSystem system;
};

TEST_F(SgTransportTest, NodesAreOpenOnlyForTheCommandAtHand) {
  SgTransport transport(sysfs.Paths(), system);
  // The count is the highest host number plus one: the drive sits on host 1, so adapter 0 exists
  // too, without a device.
  EXPECT_EQ(transport.HostAdapterCount(), 2);
  EXPECT_THAT(transport.DeviceAddresses(), ElementsAre(ScsiAddress{1, 0}));
  EXPECT_EQ(transport.MaxTransferLength(1, 0), 122880u);
  EXPECT_THAT(system.OpenPaths(), IsEmpty());  // the start-up check closed what it opened

  std::array<uint8_t, 36> answer{};
  ScsiRequest request = Inquiry(answer);
  transport.Execute(request);
  EXPECT_EQ(request.status, kSrbStatusComplete);
  EXPECT_EQ(request.transferred, 36u);
  EXPECT_EQ(answer[0], 0x05);
  EXPECT_THAT(system.commandPaths, ElementsAre(sysfs.Dev("sg1")));
  EXPECT_THAT(system.OpenPaths(), IsEmpty());
  // Opened read-write without excluding anyone, its reserved buffer raised to a full packet.
  ASSERT_FALSE(system.opens.empty());
  EXPECT_EQ(system.opens.back().path, sysfs.Dev("sg1"));
  // The mask keeps only access mode and exclusivity, so any other open flags do not affect the
  // comparison.
  EXPECT_EQ(system.opens.back().flags & (O_ACCMODE | O_EXCL), O_RDWR);
  // A single value means that only one reserved-size request was made over start-up and the
  // command together.
  EXPECT_THAT(system.reservedSizes, ElementsAre(65536));
}

TEST_F(SgTransportTest, AClaimHoldsBothNodesExclusivelyUntilReleased) {
  SgTransport transport(sysfs.Paths(), system);
  // Forgets the opens of the start-up check, which were not exclusive, so that the loop below
  // judges only those made by the claim.
  system.opens.clear();
  std::string failure;
  std::unique_ptr<ScsiClaim> claim = transport.Claim(1, 0, failure);
  ASSERT_TRUE(claim) << failure;
  EXPECT_THAT(system.OpenPaths(), ElementsAre(sysfs.Dev("sg1"), sysfs.Dev("sr0")));
  for (const test::FakeOpen& open : system.opens) {
    EXPECT_EQ(open.flags & (O_ACCMODE | O_EXCL), O_RDWR | O_EXCL) << open.path;
  }
  const size_t opensBefore = system.opens.size();

  // Commands go through the claimed node; nothing else is opened (it would be refused).
  std::array<uint8_t, 36> answer{};
  ScsiRequest request = Inquiry(answer);
  transport.Execute(request);
  EXPECT_EQ(request.status, kSrbStatusComplete);
  EXPECT_EQ(system.opens.size(), opensBefore);

  // The same drive cannot be claimed twice, not even by this program.
  EXPECT_FALSE(transport.Claim(1, 0, failure));
  EXPECT_EQ(failure, kDriveInUseText);

  // Destroying the claim is what releases the nodes; the next Claim succeeds only because of this.
  // The claim it returns is a temporary and ends with that statement.
  claim.reset();
  EXPECT_THAT(system.OpenPaths(), IsEmpty());
  EXPECT_TRUE(transport.Claim(1, 0, failure));
}

TEST_F(SgTransportTest, WhyADriveCannotBeClaimed) {
  struct Case {
    const char* name;
    test::FakeSgNode sg;
    test::FakeSgNode sr;
    std::string reason;
  };
  const std::string sg1 = sysfs.Dev("sg1");
  const Case cases[] = {
      {"another burner holds it", {.heldElsewhere = true}, {}, std::string(kDriveInUseText)},
      {"another program holds its block node",
       {},
       {.heldElsewhere = true},
       std::string(kDriveInUseText)},
      {"mounted", {}, {.mounted = true}, std::string(kDriveInUseText)},
      {"the user may only read it",
       {.readOnly = true},
       {},
       sg1 + " could only be opened read-only"},
      {"the node is gone", {.openError = ENXIO}, {}, sg1 + ": No such device or address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The transport must be built while both nodes still work. A node refused at start-up is left
    // out of the address list, and the claim would then never get as far as the reason tested
    // here.
    SgTransport transport(sysfs.Paths(), system);  // the start-up check: both nodes fine
    system.nodes[sg1] = c.sg;
    system.nodes[sysfs.Dev("sr0")] = c.sr;
    std::string failure;
    EXPECT_FALSE(transport.Claim(1, 0, failure));
    EXPECT_EQ(failure, c.reason);
    EXPECT_THAT(system.OpenPaths(), IsEmpty());  // nothing half-claimed stays open
    // Restores both nodes, because the next round builds a new transport whose start-up check has
    // to pass.
    system.nodes[sg1] = {};
    system.nodes[sysfs.Dev("sr0")] = {};
  }
}

// A block sibling the user may only read still keeps mounts off when opened exclusively for
// reading; one that cannot be opened at all does not stop the burn.
TEST_F(SgTransportTest, ASiblingThatCannotBeWrittenIsHeldForReading) {
  SgTransport transport(sysfs.Paths(), system);
  system.nodes[sysfs.Dev("sr0")].readOnly = true;
  std::string failure;
  auto claim = transport.Claim(1, 0, failure);
  ASSERT_TRUE(claim);
  // The generic node is opened before its sibling, so the last open recorded is the one that
  // settled for reading sr0.
  EXPECT_EQ(system.opens.back().path, sysfs.Dev("sr0"));
  EXPECT_EQ(system.opens.back().flags & (O_ACCMODE | O_EXCL), O_RDONLY | O_EXCL);
  claim.reset();
  // Replaces the whole node state, so readOnly is cleared as well and the open fails outright. The
  // claim then holds sg1 alone.
  system.nodes[sysfs.Dev("sr0")] = {.openError = ENOENT};
  claim = transport.Claim(1, 0, failure);
  ASSERT_TRUE(claim);
  EXPECT_THAT(system.OpenPaths(), ElementsAre(sysfs.Dev("sg1")));
}

TEST_F(SgTransportTest, FailedCommandsKeepTheirErrno) {
  SgTransport transport(sysfs.Paths(), system);
  FakeClock clock;
  const ScsiContext scsi{transport, clock};
  // The fake ioctl returns an errno, with 0 for success. EPERM is 1 on Linux, hence the "errno 1"
  // in the text below.
  system.sgIo = [](const std::string&, sg_io_hdr_t&) { return EPERM; };
  std::array<uint8_t, 2352> data{};
  ScsiResult written = Write10(scsi, 1, 0, 0, 1, data);
  EXPECT_EQ(written.outcome, ScsiOutcome::kFailed);
  TSenseInfo sense = written.sense;
  EXPECT_EQ(sense.SystemError, EPERM);
  EXPECT_EQ(SenseHexText(sense), "errno 1 (EPERM)");
  EXPECT_EQ(SenseDescription(sense), "Operation not permitted");

  // Another program took the drive since the start: the node does not even open.
  system.nodes[sysfs.Dev("sg1")].heldElsewhere = true;
  written = Write10(scsi, 1, 0, 0, 1, data);
  EXPECT_TRUE(written.failed());
  sense = written.sense;
  // The fake ioctl would still answer EPERM, so EBUSY can only come from the failed open.
  EXPECT_EQ(sense.SystemError, EBUSY);
  EXPECT_EQ(SenseDescription(sense), "Device or resource busy");
}

TEST_F(SgTransportTest, TransfersBeyondTheQueueLimitAreNotSent) {
  SgTransport transport(sysfs.Paths(), system);
  // 122880 + 2352 = 125232 bytes, over the drive's limit by 2352 bytes.
  std::vector<uint8_t> data(122880 + 2352);
  ScsiRequest request;
  request.haId = 1;
  request.cdbLength = 10;
  request.cdb[0] = 0x2A;
  request.direction = DataDirection::kToDevice;
  request.buffer = data.data();
  request.bufferLength = static_cast<uint32_t>(data.size());
  transport.Execute(request);
  EXPECT_EQ(request.status, kSrbStatusError);
  EXPECT_EQ(request.systemError, EINVAL);
  // The refusal comes from the transport itself: no command reached the fake kernel.
  EXPECT_THAT(system.commandPaths, IsEmpty());
  // The limit is inclusive, so exactly 122880 bytes go through. The same request is reused, which
  // also shows that the earlier error status is overwritten.
  request.bufferLength = 122880;
  transport.Execute(request);
  EXPECT_EQ(request.status, kSrbStatusComplete);
}

TEST_F(SgTransportTest, WithoutTheSgDriverTheBlockNodesCarryTheCommands) {
  // Both removals have to precede the transport, which looks for the generic nodes when it is
  // constructed.
  sysfs.RemoveGenericClass();
  system.nodes.erase(sysfs.Dev("sg1"));
  SgTransport transport(sysfs.Paths(), system);
  EXPECT_FALSE(transport.Unavailable());
  EXPECT_THAT(transport.Notices(),
              ElementsAre(SgNotice{BoxKind::kInformation, std::string(kSgModuleMissingText)}));
  std::array<uint8_t, 36> answer{};
  ScsiRequest request = Inquiry(answer);
  transport.Execute(request);
  EXPECT_EQ(request.status, kSrbStatusComplete);
  EXPECT_THAT(system.commandPaths, ElementsAre(sysfs.Dev("sr0")));
  std::string failure;
  auto claim = transport.Claim(1, 0, failure);
  ASSERT_TRUE(claim);
  // The block node is now the main node and has no sibling, so the claim holds one node instead of
  // two.
  EXPECT_THAT(system.OpenPaths(), ElementsAre(sysfs.Dev("sr0")));
}

TEST_F(SgTransportTest, ANodeHeldByAnotherProgramAtStartIsToldAndLeftOut) {
  sysfs.AddDevice("2:0:0:0", 5, 2, 1);
  system.nodes[sysfs.Dev("sg2")] = {.heldElsewhere = true};
  SgTransport transport(sysfs.Paths(), system);
  // One refused node does not disable the layer as long as another drive works; the refusal is
  // only a warning.
  EXPECT_FALSE(transport.Unavailable());
  EXPECT_THAT(transport.Notices(),
              ElementsAre(SgNotice{BoxKind::kWarning, SgNodeInUseText(sysfs.Dev("sg2"))}));
  EXPECT_THAT(transport.DeviceAddresses(), ElementsAre(ScsiAddress{1, 0}));
}

// A CD device whose node will not open beside one that works is named once, with what would
// let the user in; the working drive is listed as before.
TEST_F(SgTransportTest, ANodeThatWillNotOpenBesideAWorkingDriveIsNamed) {
  struct Case {
    const char* name;
    bool sgDriver;
    const char* node;
  };
  const Case cases[] = {{"generic node", true, "sg2"}, {"block node without sg", false, "sr1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own tree and kernel, as the fixture's tree already contains a generic
    // node and the second case must have none.
    test::TempDir root;
    test::FakeSysfs machine(root.Path());
    test::FakeSgSystem kernel;
    kernel.sgIo = AnswerAsADrive;
    // A generic number of -1 gives the device no sg node, leaving just its block node.
    machine.AddDevice("1:0:0:0", 5, c.sgDriver ? 1 : -1, 0);
    machine.AddDevice("2:0:0:0", 5, c.sgDriver ? 2 : -1, 1);
    if (!c.sgDriver) machine.RemoveGenericClass();
    // All four paths are registered in both cases, whether used or not. The refused node is
    // overwritten afterwards, so these two lines cannot change places.
    for (const char* name : {"sg1", "sg2", "sr0", "sr1"}) kernel.nodes[machine.Dev(name)] = {};
    kernel.nodes[machine.Dev(c.node)] = {.openError = EACCES, .group = "cdrom"};
    const std::string refused = machine.Dev(c.node);

    ScriptedUiServices ui;
    FakeClock clock;
    const StartedDeviceLayer started = StartDeviceLayer(clock, nullptr, machine.Paths(), kernel);
    ui.Show(started.notices);
    const auto& layer = started.layer;
    ASSERT_EQ(layer->DriveList().size(), 1u);
    EXPECT_EQ(layer->DriveList()[0].text, "01:00  VENDOR PRODUCT 1.00");
    const std::string named =
        SgNodeUnusableText(SgOpenFailureReason(refused, EACCES, "cdrom", false));
    EXPECT_EQ(named, "permission denied on " + refused +
                         ": the user is not in the group \"cdrom\" that owns it; join the group "
                         "\"cdrom\" and log in again.  The drive is not listed.");
    // Only warnings are compared, because without the sg driver there is also an information box
    // about the missing module.
    std::vector<std::string> warnings;
    for (const auto& box : ui.Boxes()) {
      if (box.kind == BoxKind::kWarning) warnings.push_back(box.text);
    }
    EXPECT_THAT(warnings, ElementsAre(named));
  }
}

// Start to finish on the fake kernel: a drive the user may only read is listed, not probed with
// MODE SELECT, and the warning says why.
TEST_F(SgTransportTest, AReadOnlyRecorderIsListedAsAReaderWithAWarning) {
  system.nodes[sysfs.Dev("sg1")].readOnly = true;
  ScriptedUiServices ui;
  FakeClock clock;
  const StartedDeviceLayer started = StartDeviceLayer(clock, nullptr, sysfs.Paths(), system);
  ui.Show(started.notices);
  const auto& layer = started.layer;
  ASSERT_EQ(layer->DriveList().size(), 1u);
  EXPECT_TRUE(layer->RecorderList().empty());
  const std::string line = "01:00  VENDOR PRODUCT 1.00";
  EXPECT_EQ(layer->DriveList()[0].text, line);
  EXPECT_THAT(ui.BoxTexts(), ElementsAre(DriveNotProbedText(
                                 line, sysfs.Dev("sg1") + " could only be opened read-only")));
  EXPECT_EQ(layer->DriveList()[0].drive->MaxTransferLength, 122880u);
  // Covers the opens recorded from start-up on, and stands before the claim attempt below so that
  // it judges the start-up alone.
  for (const test::FakeOpen& open : system.opens) EXPECT_EQ(open.flags & O_ACCMODE, O_RDONLY);
  EXPECT_THAT(system.OpenPaths(), IsEmpty());

  // A burn asking for it is told the same, in the text of its error box.
  DriveClaim claim;
  // On failure ClaimDrive returns the text to show and leaves the claim empty.
  EXPECT_EQ(ClaimDrive(layer->Context(), *layer->DriveList()[0].drive, claim),
            DriveNotClaimedText(line, sysfs.Dev("sg1") + " could only be opened read-only"));
  EXPECT_FALSE(claim.Held());
}

// Real files standing in for the nodes: the sibling is the one sysfs names, and the claim holds
// both open for writing until released.
TEST_F(SgTransportTest, AClaimOnRealFilesFoundThroughSysfs) {
  const std::vector<SgNode> nodes = ListSgNodes(sysfs.Paths());
  ASSERT_EQ(nodes.size(), 1u);
  ASSERT_EQ(nodes[0].blockPath, sysfs.Dev("sr0"));
  SgNodeClaim::Failure failure;
  auto claim = SgNodeClaim::Take(SystemSgCalls(), nodes[0].path, nodes[0].blockPath, failure);
  ASSERT_TRUE(claim) << failure.path << " " << failure.error;
  EXPECT_TRUE(claim->HoldsSibling());
  // The descriptor number is copied out because the claim is gone by the time its closing is
  // checked.
  const int fd = claim->Fd();
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
  // Close-on-exec keeps a program started meanwhile from inheriting the descriptor and so holding
  // the drive after the release.
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  claim.reset();
  // fcntl fails on a closed descriptor. Nothing may open a file between the reset and this check,
  // or the number could be in use again.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // released
}

TEST(SgTransport, UnopenableDrivesDisableTheLayerWithOneBox) {
  // A CD device whose node is not a SCSI generic node: it cannot be used, and the user is told.
  test::TempDir dir;
  test::FakeSysfs sysfs(dir.Path());
  sysfs.AddDevice("1:0:0:0", 5, 1, -1);
  // An ordinary file opens without trouble but rejects the sg ioctl with ENOTTY, whose system text
  // is the one expected in the box. No fake kernel is passed here, so the real calls are used.
  std::ofstream(sysfs.Dev("sg1")) << "not a device";
  const SgPaths paths = sysfs.Paths();

  SgTransport transport(paths);
  EXPECT_TRUE(transport.Unavailable());
  EXPECT_EQ(transport.HostAdapterCount(), 0);

  ScriptedUiServices ui;
  FakeClock clock;
  const StartedDeviceLayer started = StartDeviceLayer(clock, nullptr, paths);
  ui.Show(started.notices);
  const auto& layer = started.layer;
  EXPECT_THAT(ui.BoxTexts(), ElementsAre(SgUnavailableText(sysfs.Dev("sg1") +
                                                           ": Inappropriate ioctl for device")));
  EXPECT_EQ(ui.Boxes()[0].kind, BoxKind::kError);
  EXPECT_TRUE(layer->DriveList().empty());
}

TEST(SgTransport, NoCdDevicesIsNoFailure) {
  test::TempDir dir;
  test::FakeSysfs sysfs(dir.Path());
  // Type 0 is a hard disk, so there is no CD device to fail on: no notice is given and the layer
  // stays available, unlike in the test above.
  sysfs.AddDevice("0:0:0:0", 0, 0, -1);
  SgTransport transport(sysfs.Paths());
  EXPECT_FALSE(transport.Unavailable());
  EXPECT_THAT(transport.Notices(), IsEmpty());
  EXPECT_EQ(transport.HostAdapterCount(), 0);
  ScsiRequest request;
  transport.Execute(request);
  EXPECT_EQ(request.status, kSrbStatusNoDevice);
  std::string failure;
  EXPECT_FALSE(transport.Claim(0, 0, failure));
  EXPECT_EQ(failure, kNoDriveAtAddressText);
}

TEST(SgTransport, ReasonsForNodesThatCannotBeOpened) {
  // The flag says whether the user is already in the group. If not, the text advises joining it;
  // if so, it only names the group. An empty group leaves just the path, and errors other than
  // EACCES and EPERM get the system's text.
  EXPECT_EQ(SgOpenFailureReason("/dev/sg1", EACCES, "cdrom", false),
            "permission denied on /dev/sg1: the user is not in the group \"cdrom\" that owns it; "
            "join the group \"cdrom\" and log in again");
  EXPECT_EQ(SgOpenFailureReason("/dev/sg1", EACCES, "optical", true),
            "permission denied on /dev/sg1 (group \"optical\")");
  EXPECT_EQ(SgOpenFailureReason("/dev/sg1", EPERM, "", false), "permission denied on /dev/sg1");
  EXPECT_EQ(SgOpenFailureReason("/dev/sg1", ENXIO, "", false),
            "/dev/sg1: No such device or address");
  EXPECT_EQ(SgUnavailableText("permission denied on /dev/sg1"),
            "SCSI generic access (/dev/sg*) not available: permission denied on /dev/sg1.  SCSI "
            "Interface disabled.");
  EXPECT_EQ(SgReadOnlyReason("/dev/sg1", SgPermissionDetail("cdrom", false)),
            "/dev/sg1 could only be opened read-only (the user is not in the group \"cdrom\" "
            "that owns it; join the group \"cdrom\" and log in again)");
  // Group membership is the way in; the box never sends the user to root or a setuid program.
  for (const std::string& text :
       {SgPermissionDetail("cdrom", false), SgPermissionDetail("disk", true),
        SgOpenFailureReason("/dev/sr0", EACCES, "cdrom", false)}) {
    for (const char* word : {"root", "setuid", "sudo", "chmod"}) {
      EXPECT_EQ(text.find(word), std::string::npos) << text;
    }
  }
}

TEST(CompositeTransport, NumbersTheAdaptersOfEachPartAfterThoseBefore) {
  auto real = std::make_unique<test::FakeTransport>();
  auto emulated = std::make_unique<test::FakeTransport>();
  real->adapters = 3;
  emulated->adapters = 1;
  // Plain pointers are taken before ownership moves into the composite, to inspect what each part
  // received. They stay valid while the composite lives.
  test::FakeTransport* realPart = real.get();
  test::FakeTransport* emulatedPart = emulated.get();
  std::vector<std::unique_ptr<ScsiTransport>> parts;
  parts.push_back(std::move(real));
  // An absent part is allowed and takes up no adapter number: 3 + 1 gives the 4 adapters below.
  parts.push_back(nullptr);
  parts.push_back(std::move(emulated));
  CompositeTransport composite(std::move(parts));
  EXPECT_EQ(composite.HostAdapterCount(), 4);
  const std::vector<ScsiAddress> addresses = composite.DeviceAddresses();
  // Each of the 4 adapters lists 8 targets, so index 8 is the first target of adapter 1 and the
  // last entry is adapter 3, target 7.
  ASSERT_EQ(addresses.size(), 32u);
  EXPECT_EQ(addresses[8], (ScsiAddress{1, 0}));
  EXPECT_EQ(addresses.back(), (ScsiAddress{3, 7}));

  ScsiRequest request;
  request.haId = 3;
  composite.Execute(request);
  EXPECT_EQ(request.haId, 3);  // the caller's request keeps its address
  ASSERT_EQ(emulatedPart->requests.size(), 1u);
  // The first part owns adapters 0 to 2, so composite adapter 3 reaches the second part as 3 - 3 =
  // 0.
  EXPECT_EQ(emulatedPart->requests[0].haId, 0);
  request.haId = 2;
  composite.Execute(request);
  ASSERT_EQ(realPart->requests.size(), 1u);
  EXPECT_EQ(realPart->requests[0].haId, 2);
  // Adapter 4 equals the total count and is the first number that belongs to no part.
  request.haId = 4;
  composite.Execute(request);
  EXPECT_EQ(request.status, kSrbStatusNoDevice);
  std::string failure;
  EXPECT_TRUE(composite.Claim(3, 0, failure));  // the emulated drive has nothing to take
  EXPECT_FALSE(composite.Claim(4, 0, failure));
}

}  // namespace
}  // namespace kl
