#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "scsi/device_layer.h"
#include "scsi/fake_transport.h"
#include "scsi/mmc_commands.h"
#include "scsi/rescannable_transport.h"
#include "scsi/scsi_texts.h"
#include "support/fake_clock.h"
#include "support/scripted_ui_services.h"

namespace kl {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Fail;
using test::Reply;
using ::testing::ElementsAre;

Bytes InquiryAnswer(uint8_t type, const std::string& vendor, const std::string& product,
                    const std::string& revision) {
  Bytes answer = {type, 0x80, 0x00, 0x02, 0x1F, 0, 0, 0};
  auto add = [&](std::string text, size_t size) {
    text.resize(size, ' ');
    answer.insert(answer.end(), text.begin(), text.end());
  };
  add(vendor, 8);
  add(product, 16);
  add(revision, 4);
  return answer;
}

Bytes ModeAnswer(const Bytes& page) {
  Bytes answer(8, 0);
  answer[1] = static_cast<uint8_t>(6 + page.size());
  answer.insert(answer.end(), page.begin(), page.end());
  return answer;
}

struct FakeDrive {
  Bytes inquiry;
  Bytes capabilities;     // page 2Ah; empty: MODE SENSE fails
  Bytes writeParameters;  // page 05h; empty: MODE SENSE fails
  bool refusesDefaults = false;
  std::set<uint8_t> writeTypes;   // accepted by MODE SELECT
  bool refusesTestWrite = false;  // a recorder that cannot simulate
  bool refusesCurrent = false;    // serves its default values only
  bool noDisc = false;            // MODE SELECT answers 2/3A/00
};

// Several drives behind adapters; an address without a drive has no device.
class FakeDrives : public ScsiTransport {
 public:
  int adapters = 0;
  std::map<std::pair<int, int>, FakeDrive> drives;
  std::vector<test::RecordedRequest> requests;
  // Drives another program holds, and why they cannot be claimed.
  std::map<std::pair<int, int>, std::string> heldElsewhere;
  // Where the devices are, when the transport knows; empty: the default of targets 0-7.
  std::vector<ScsiAddress> listed;
  int claims = 0;

  int HostAdapterCount() override { return adapters; }
  std::vector<ScsiAddress> DeviceAddresses() override {
    return listed.empty() ? ScsiTransport::DeviceAddresses() : listed;
  }
  std::unique_ptr<ScsiClaim> Claim(uint8_t haId, uint8_t target, std::string& failure) override {
    auto held = heldElsewhere.find({haId, target});
    if (held != heldElsewhere.end()) {
      failure = held->second;
      return nullptr;
    }
    ++claims;
    return ScsiTransport::Claim(haId, target, failure);
  }
  void Execute(ScsiRequest& r) override {
    test::RecordedRequest record;
    record.haId = r.haId;
    record.target = r.target;
    record.cdb.assign(r.cdb.begin(), r.cdb.end());
    if (r.direction == DataDirection::kToDevice)
      record.dataOut.assign(r.buffer, r.buffer + r.bufferLength);
    requests.push_back(record);
    auto found = drives.find({r.haId, r.target});
    if (found == drives.end()) {
      r.status = kSrbStatusNoDevice;
      return;
    }
    const FakeDrive& drive = found->second;
    switch (r.cdb[0]) {
      case 0x12:
        Reply(r, drive.inquiry);
        return;
      case 0x5A: {
        const bool defaults = (r.cdb[2] & 0xC0) == 0x80;
        const Bytes& page = (r.cdb[2] & 0x3F) == 0x2A ? drive.capabilities : drive.writeParameters;
        if (page.empty() || (defaults && drive.refusesDefaults) ||
            (!defaults && drive.refusesCurrent)) {
          return Fail(r, 5, 0x24, 0);
        }
        return Reply(r, ModeAnswer(page));
      }
      case 0x55:
        if (drive.noDisc) return Fail(r, 2, 0x3A, 0);
        if (drive.refusesTestWrite && (r.buffer[10] & 0x10)) return Fail(r, 5, 0x26, 0);
        if (drive.writeTypes.contains(r.buffer[10] & 0x0F)) return Reply(r, {});
        return Fail(r, 5, 0x26, 0);
      default:
        return Fail(r, 5, 0x20, 0);
    }
  }
};

Bytes WriterPage() {
  Bytes page = {0x2A, 0x18, 0x03, 0x07, 0x71, 0x7F, 0x29, 0x03, 0x1B, 0x90, 0x01, 0x00, 0x08, 0x00};
  page.resize(26, 0);
  page[18] = 0x0B;  // 2822 kB/s: 16x
  page[19] = 0x06;
  return page;
}

Bytes ReaderPage() {
  Bytes page = {0x2A, 0x12, 0x03, 0x00, 0x71, 0x7F, 0x29, 0x03, 0x21, 0x13};
  page.resize(20, 0);
  return page;
}

Bytes WriteParametersPage() {
  Bytes page = {0x05, 0x32, 0x01, 0x04, 0x08, 0x07};
  page.resize(52, 0);
  page[15] = 0x96;
  return page;
}

class DriveScan : public ::testing::Test {
 protected:
  FakeDrives transport;
  FakeClock clock;
  ScriptedUiServices ui;
  ScsiContext scsi{transport, clock};
  TDriveList drives;
  TDriveList recorders;
};

TEST_F(DriveScan, FindsDrivesBehindNonContiguousAdapters) {
  transport.adapters = 4;  // hosts 1 and 3 hold drives; 0 and 2 hold nothing
  transport.drives[{1, 0}] = {InquiryAnswer(0x05, "PLEXTOR", "CD-R PX-W4824A", "1.04"),
                              WriterPage(),
                              WriteParametersPage(),
                              false,
                              {1, 2, 3}};
  transport.drives[{3, 1}] = {InquiryAnswer(0x05, "TSSTcorp", "CDDVDW SH-224DB", "SB01"),
                              ReaderPage(),
                              WriteParametersPage(),
                              false,
                              {}};
  transport.drives[{3, 2}] = {InquiryAnswer(0x00, "ATA", "Disk", "1.0"), {}, {}, false, {}};
  ui.Show(HostAdapterInquiry(scsi, drives, recorders));

  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].text, "01:00  PLEXTOR CD-R PX-W4824A 1.04");
  EXPECT_EQ(drives[1].text, "03:01  TSSTcorp CDDVDW SH-224DB SB01");
  ASSERT_EQ(recorders.size(), 1u);
  EXPECT_EQ(recorders[0].text, drives[0].text);
  EXPECT_EQ(recorders[0].drive, drives[0].drive);  // one record in both lists

  const TDriveData& writer = *drives[0].drive;
  EXPECT_TRUE(writer.CapabilitiesRead);
  EXPECT_TRUE(writer.IsRecorder && writer.CanSAO && writer.CanDAO && writer.CanTAO);
  EXPECT_EQ(writer.MaxReadSpeed, 40);
  EXPECT_EQ(writer.MaxWriteSpeed, 16);
  EXPECT_EQ(writer.ReadSpeeds.size(), 9u);
  EXPECT_EQ(writer.WriteSpeeds.back().text, "1x");
  EXPECT_EQ(writer.WriteSpeeds[1].text, "10x");
  EXPECT_EQ(writer.WriteParameters[8], 0x05);

  // Page length 12h: the write speed stays unknown, its list is the full default one.
  const TDriveData& reader = *drives[1].drive;
  EXPECT_FALSE(reader.IsRecorder);
  EXPECT_EQ(reader.MaxReadSpeed, 48);
  EXPECT_EQ(reader.MaxWriteSpeed, kSpeedUnknown);
  EXPECT_EQ(reader.WriteSpeeds.size(), 9u);

  // Every adapter 0-3, targets 0-7 only, LUN 0. The empty addresses cost no pause; the only
  // pauses are those after the reader's four refused probes (raw writing with either block
  // type).
  std::set<std::pair<int, int>> asked;
  for (const auto& r : transport.requests) {
    if (r.cdb[0] == 0x12) asked.insert({r.haId, r.target});
  }
  EXPECT_EQ(asked.size(), 32u);
  EXPECT_EQ(asked.rbegin()->second, 7);
  EXPECT_EQ(clock.NowMs(), 1000u);
}

std::vector<uint8_t> ModeSelectByte2(const std::vector<test::RecordedRequest>& requests) {
  std::vector<uint8_t> byte2;
  for (const auto& r : requests) {
    if (r.cdb[0] == 0x55) byte2.push_back(r.dataOut[10]);
  }
  return byte2;
}

TEST_F(DriveScan, ProbesSaoThenDaoThenTaoAsTestWritesAndLeavesTheDriveRecording) {
  transport.adapters = 1;
  transport.drives[{0, 0}] = {
      InquiryAnswer(0x05, "V", "P", "R"), WriterPage(), WriteParametersPage(), false, {1}};
  ui.Show(HostAdapterInquiry(scsi, drives, recorders));
  // The last accepted method is sent once more without Test Write: a drive left simulating
  // would burn nothing for the next program.
  // Raw writing refused with the P-Q block type (1) is tried with raw P-W (3).
  EXPECT_THAT(ModeSelectByte2(transport.requests), ElementsAre(0x12, 0x13, 0x13, 0x11, 0x01));
  std::vector<uint8_t> rawTypes;
  for (const auto& r : transport.requests) {
    if (r.cdb[0] == 0x55 && (r.dataOut[10] & 0x0F) == 3) rawTypes.push_back(r.dataOut[12]);
  }
  EXPECT_THAT(rawTypes, ElementsAre(1, 3));
  ASSERT_EQ(recorders.size(), 1u);
  const TDriveData& drive = *recorders[0].drive;
  EXPECT_FALSE(drive.CanSAO);
  EXPECT_FALSE(drive.CanDAO);
  EXPECT_TRUE(drive.CanTAO);
  EXPECT_EQ(transport.claims, 1);
}

// A recorder that cannot simulate refuses every Test Write: it is probed without one and listed
// as the recorder it is.
TEST_F(DriveScan, ARecorderWithoutTestWriteIsProbedWithoutIt) {
  transport.adapters = 1;
  Bytes page = WriterPage();
  page[3] = 0x03;  // writes CD-R and CD-RW, no test write
  transport.drives[{0, 0}] = {
      InquiryAnswer(0x05, "V", "P", "R"), page, WriteParametersPage(), false, {1, 2, 3}, true};
  ui.Show(HostAdapterInquiry(scsi, drives, recorders));
  EXPECT_THAT(ModeSelectByte2(transport.requests), ElementsAre(0x02, 0x03, 0x01));
  ASSERT_EQ(recorders.size(), 1u);
  EXPECT_TRUE(recorders[0].drive->CanSAO && recorders[0].drive->CanDAO &&
              recorders[0].drive->CanTAO);
}

// Byte 4 bit 7 of the capabilities page: the probes, like every later write parameters page,
// ask for underrun protection.
TEST_F(DriveScan, ADriveWithUnderrunProtectionIsAskedForIt) {
  transport.adapters = 1;
  Bytes page = WriterPage();
  page[4] |= 0x80;
  transport.drives[{0, 0}] = {
      InquiryAnswer(0x05, "V", "P", "R"), page, WriteParametersPage(), false, {1, 2, 3}};
  ui.Show(HostAdapterInquiry(scsi, drives, recorders));
  ASSERT_EQ(recorders.size(), 1u);
  EXPECT_TRUE(recorders[0].drive->BufferUnderrunFree);
  EXPECT_THAT(ModeSelectByte2(transport.requests), ElementsAre(0x52, 0x53, 0x51, 0x41));
}

// MODE SELECT would change the parameters of the burner that holds the drive: a drive that
// cannot be claimed is listed, unprobed, with a warning that says why.
TEST_F(DriveScan, ADriveThatCannotBeClaimedIsNotProbed) {
  transport.adapters = 1;
  transport.drives[{0, 1}] = {
      InquiryAnswer(0x05, "V", "P", "R"), WriterPage(), WriteParametersPage(), false, {1, 2, 3}};
  transport.heldElsewhere[{0, 1}] = std::string(kDriveInUseText);
  ui.Show(HostAdapterInquiry(scsi, drives, recorders));
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_TRUE(recorders.empty());
  EXPECT_TRUE(drives[0].drive->CapabilitiesRead);
  EXPECT_TRUE(ModeSelectByte2(transport.requests).empty());
  EXPECT_THAT(ui.BoxTexts(), ElementsAre(DriveNotProbedText("00:01  V P R", kDriveInUseText)));
  EXPECT_EQ(ui.Boxes()[0].kind, BoxKind::kWarning);
}

// Where the transport knows its devices (sysfs), just those are asked, targets above 7 too.
TEST_F(DriveScan, AsksTheAddressesTheTransportLists) {
  transport.adapters = 3;
  transport.listed = {{0, 9}, {2, 200}};
  transport.drives[{0, 9}] = {InquiryAnswer(0x05, "SAS", "Drive", "1"), {}, {}, false, {}};
  transport.drives[{2, 200}] = {InquiryAnswer(0x05, "USB", "Drive", "2"), {}, {}, false, {}};
  ui.Show(HostAdapterInquiry(scsi, drives, recorders));
  std::vector<std::pair<int, int>> asked;
  for (const auto& r : transport.requests) {
    if (r.cdb[0] == 0x12) asked.push_back({r.haId, r.target});
  }
  EXPECT_THAT(asked, ElementsAre(std::pair(0, 9), std::pair(2, 200)));
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].text, "00:09  SAS Drive 1");
  EXPECT_EQ(drives[1].text, "02:C8  USB Drive 2");
}

TEST_F(DriveScan, DriveWithoutPagesIsListedAsAReaderWithFullSpeedLists) {
  transport.adapters = 1;
  transport.drives[{0, 3}] = {InquiryAnswer(0x05, "V", "P", "R"), {}, {}, false, {1, 2, 3}};
  ui.Show(HostAdapterInquiry(scsi, drives, recorders));
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_TRUE(recorders.empty());
  const TDriveData& drive = *drives[0].drive;
  EXPECT_FALSE(drive.CapabilitiesRead);
  EXPECT_EQ(drive.MaxReadSpeed, kSpeedUnknown);
  EXPECT_EQ(drive.ReadSpeeds.size(), 9u);
  EXPECT_EQ(drive.WriteSpeeds.size(), 9u);
}

TEST_F(DriveScan, CurrentWriteParametersWhenDefaultsAreRefused) {
  transport.adapters = 1;
  transport.drives[{0, 0}] = {
      InquiryAnswer(0x05, "V", "P", "R"), WriterPage(), WriteParametersPage(), true, {2}};
  ui.Show(HostAdapterInquiry(scsi, drives, recorders));
  ASSERT_EQ(recorders.size(), 1u);
  EXPECT_TRUE(recorders[0].drive->CanSAO);
}

TEST_F(DriveScan, NoAdaptersNoCommands) {
  ui.Show(HostAdapterInquiry(scsi, drives, recorders));
  EXPECT_TRUE(drives.empty());
  EXPECT_TRUE(transport.requests.empty());
}

TEST(DeviceLayer, FindDriveByItsAddressText) {
  auto transport = std::make_unique<FakeDrives>();
  transport->adapters = 0x1B;
  transport->drives[{0x1A, 1}] = {InquiryAnswer(0x05, "V", "P", "R"), {}, {}, false, {}};
  FakeClock clock;
  ScriptedUiServices ui;
  DeviceLayer layer(std::move(transport), clock);
  ui.Show(layer.HostAdapterInquiry());
  ASSERT_EQ(layer.DriveList().size(), 1u);
  EXPECT_EQ(layer.FindDrive("1A:01"), &layer.DriveList()[0]);
  EXPECT_EQ(layer.FindDrive("1a:1"), &layer.DriveList()[0]);
  for (const char* text : {"1A:02", "00:01", "1A", "1A:", ":01", "1G:01", "1A:01x", "100:01", "",
                           "+1A:01", " 1A:01"}) {
    EXPECT_EQ(layer.FindDrive(text), nullptr) << text;
  }
}

TEST(DeviceLayer, StartsWithoutBoxWhenThereAreNoGenericNodes) {
  FakeClock clock;
  SgPaths nowhere{"/nonexistent-kl/sys/class/scsi_generic", "/nonexistent-kl/dev",
                  "/nonexistent-kl/sys/class/block"};
  auto extra = std::make_unique<FakeDrives>();
  extra->adapters = 1;
  extra->drives[{0, 0}] = {InquiryAnswer(0x05, "KL", "Virtual", "1.0"), {}, {}, false, {}};
  const StartedDeviceLayer started = StartDeviceLayer(clock, std::move(extra), nowhere);
  EXPECT_TRUE(started.notices.empty());
  const auto& layer = started.layer;
  ASSERT_EQ(layer->DriveList().size(), 1u);
  EXPECT_EQ(layer->DriveList()[0].text, "00:00  KL Virtual 1.0");
}

// The capabilities page is read as the drive has it now; its default values only from a drive
// that refuses the current ones. A drive without a disc refuses every MODE SELECT, which says
// nothing of its write methods: its capabilities page decides.
TEST_F(DriveScan, CapabilitiesAreCurrentValuesAndAProbeWithoutADiscProvesNothing) {
  struct Case {
    const char* name;
    bool refusesDefaults;
    bool refusesCurrent;
    bool noDisc;
    bool reader;  // the capabilities page says it writes nothing
    std::vector<uint8_t> capabilitiesAsked;
    bool capabilitiesRead;
    bool recorder;
  };
  const Case cases[] = {
      {"common", false, false, false, false, {0x2A}, true, true},
      {"no defaults", true, false, false, false, {0x2A}, true, true},
      {"defaults only", false, true, false, false, {0x2A, 0xAA}, true, true},
      {"recorder without a disc", false, false, true, false, {0x2A}, true, true},
      {"reader without a disc", false, false, true, true, {0x2A}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDrives drivesHere;
    drivesHere.adapters = 1;
    FakeDrive drive{InquiryAnswer(0x05, "V", "P", "R"),
                    c.reader ? ReaderPage() : WriterPage(),
                    WriteParametersPage(),
                    c.refusesDefaults,
                    {1, 2, 3}};
    drive.refusesCurrent = c.refusesCurrent;
    drive.noDisc = c.noDisc;
    drivesHere.drives[{0, 0}] = drive;
    const ScsiContext here{drivesHere, clock};
    ui.Show(HostAdapterInquiry(here, drives, recorders));
    std::vector<uint8_t> asked;
    for (const auto& r : drivesHere.requests) {
      if (r.cdb[0] == 0x5A && (r.cdb[2] & 0x3F) == 0x2A) asked.push_back(r.cdb[2]);
    }
    EXPECT_EQ(asked, c.capabilitiesAsked);
    ASSERT_EQ(drives.size(), 1u);
    EXPECT_EQ(drives[0].drive->CapabilitiesRead, c.capabilitiesRead);
    EXPECT_EQ(drives[0].drive->MaxWriteSpeed, c.reader ? kSpeedUnknown : 16);
    ASSERT_EQ(recorders.size(), c.recorder ? 1u : 0u);
    if (c.recorder) {
      const TDriveData& recorder = *recorders[0].drive;
      EXPECT_TRUE(recorder.CanSAO && recorder.CanDAO && recorder.CanTAO);
    }
  }
  EXPECT_TRUE(ui.BoxTexts().empty());
}

// The fallback drives (the program's built-in recorder) come only where the scan found no CD
// device: then they are opened, scanned and named; otherwise they are never opened. One that
// cannot open is an error box, and the program goes on without drives.
TEST(DeviceLayer, FallbackDrivesOnlyWhereTheScanFoundNone) {
  SgPaths nowhere{"/nonexistent-kl/sys/class/scsi_generic", "/nonexistent-kl/dev",
                  "/nonexistent-kl/sys/class/block"};
  auto cdDrive = [] {
    auto drives = std::make_unique<FakeDrives>();
    drives->adapters = 1;
    drives->drives[{0, 0}] = {InquiryAnswer(0x05, "KL", "Virtual", "1.0"), {}, {}, false, {}};
    return drives;
  };
  auto diskOnly = [] {
    auto drives = std::make_unique<FakeDrives>();
    drives->adapters = 1;
    drives->drives[{0, 0}] = {InquiryAnswer(0x00, "KL", "Disk", "1.0"), {}, {}, false, {}};
    return drives;
  };
  const struct {
    const char* what;
    std::function<std::unique_ptr<ScsiTransport>()> extra;
    bool opens;  // the fallback's transport can be made
    int opened;  // times the fallback was asked to open
    std::vector<std::string> lines;
    std::vector<BoxNotice> notices;
    int addedAdapter;
  } cases[] = {
      {"a CD drive", cdDrive, true, 0, {"00:00  KL Virtual 1.0"}, {}, 0},
      {"a disk but no CD drive", diskOnly, true, 1, {"01:00  Named Recorder"}, {}, 1},
      {"nothing", [] { return nullptr; }, true, 1, {"00:00  Named Recorder"}, {}, 0},
      {"nothing, and the fallback fails",
       [] { return nullptr; },
       false,
       1,
       {},
       {{BoxKind::kError, "folder in use"}},
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeClock clock;
    int opened = 0;
    FallbackDrives fallback;
    fallback.name = "Named Recorder";
    fallback.open = [&](std::string& error) -> std::unique_ptr<ScsiTransport> {
      ++opened;
      if (!c.opens) {
        error = "folder in use";
        return nullptr;
      }
      return cdDrive();
    };
    const StartedDeviceLayer started =
        StartDeviceLayer(clock, c.extra(), nowhere, SystemSgCalls(), fallback);
    EXPECT_EQ(opened, c.opened);
    std::vector<std::string> lines;
    for (const TDriveListEntry& entry : started.layer->DriveList()) lines.push_back(entry.text);
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(started.notices, c.notices);
    EXPECT_EQ(started.fallbackAdded, c.opened == 1 && c.opens);
    EXPECT_EQ(started.addedAdapter, c.addedAdapter);
    // The named drive answers where its line says.
    if (started.fallbackAdded) {
      const TDriveListEntry* found = started.layer->FindDrive(lines.back().substr(0, 5));
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->drive->Name, "Named Recorder");
      EXPECT_EQ(started.layer->RecorderList().empty(), !found->drive->IsRecorder);
    }
    // Drives coming and going rescan the lot: the fallback's drives keep their name and place.
    (void)started.layer->Rescan();
    std::vector<std::string> again;
    for (const TDriveListEntry& entry : started.layer->DriveList()) again.push_back(entry.text);
    EXPECT_EQ(again, c.lines);
  }
}

}  // namespace
}  // namespace kl

namespace kl {
namespace {

// Drives that come and go while the program runs: the layer finds them anew on a rescan, its
// lists rebuilt in place, and a drive another program holds when it appears is not probed.
TEST(DriveRescan, ListsDrivesPluggedInAndLeavesOutThoseRemoved) {
  FakeDrives plugged;  // what the system has now
  plugged.adapters = 1;
  plugged.drives[{0, 1}] = {InquiryAnswer(0x05, "OLD", "Reader", "1"), ReaderPage(), {}, false, {}};
  FakeDrives* latest = nullptr;  // the drives as the last refind found them
  auto first = std::make_unique<FakeDrives>(plugged);
  latest = first.get();
  auto rescannable = std::make_unique<RescannableTransport>(
      [&]() -> std::unique_ptr<ScsiTransport> {
        auto found = std::make_unique<FakeDrives>(plugged);
        latest = found.get();
        return found;
      },
      std::move(first));
  RescannableTransport& refindable = *rescannable;
  FakeClock clock;
  DeviceLayer layer(std::move(rescannable), clock);
  layer.SetRefind([&] { refindable.Remake(); });
  EXPECT_TRUE(layer.HostAdapterInquiry().empty());
  const TDriveList& drives = layer.DriveList();
  auto texts = [](const TDriveList& list) {
    std::vector<std::string> lines;
    for (const TDriveListEntry& entry : list) lines.push_back(entry.text);
    return lines;
  };
  ASSERT_THAT(texts(drives), ElementsAre("00:01  OLD Reader 1"));

  // A USB recorder comes, busy with another program (the desktop's automounter, a burner).
  plugged.drives[{0, 2}] = {InquiryAnswer(0x05, "USB", "Writer", "2"),
                            WriterPage(),
                            WriteParametersPage(),
                            false,
                            {1, 2, 3}};
  plugged.heldElsewhere[{0, 2}] = std::string(kDriveInUseText);
  EXPECT_THAT(layer.Rescan(),
              ElementsAre(BoxNotice{BoxKind::kWarning,
                                    DriveNotProbedText("00:02  USB Writer 2", kDriveInUseText)}));
  EXPECT_THAT(texts(drives), ElementsAre("00:01  OLD Reader 1", "00:02  USB Writer 2"));
  EXPECT_TRUE(ModeSelectByte2(latest->requests).empty());

  // Free now, it is probed and listed as a recorder; the reader is unplugged.
  plugged.heldElsewhere.clear();
  plugged.drives.erase({0, 1});
  EXPECT_TRUE(layer.Rescan().empty());
  EXPECT_THAT(texts(drives), ElementsAre("00:02  USB Writer 2"));
  EXPECT_THAT(texts(layer.RecorderList()), ElementsAre("00:02  USB Writer 2"));
  EXPECT_EQ(layer.FindDrive("00:01"), nullptr);
}

}  // namespace
}  // namespace kl
