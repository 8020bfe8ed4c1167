#include "vdrive/drive_core.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "formats/byte_order.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

enum Opcode : uint8_t {
  kTestUnitReady = 0x00,
  kInquiry = 0x12,
  kStartStopUnit = 0x1B,
  kPreventAllow = 0x1E,
  kWrite10 = 0x2A,
  kSynchronizeCache = 0x35,
  kReadToc = 0x43,
  kReadDiscInformation = 0x51,
  kReadTrackInformation = 0x52,
  kModeSelect10 = 0x55,
  kModeSense10 = 0x5A,
  kCloseTrackSession = 0x5B,
  kSendCueSheet = 0x5D,
  kWrite12 = 0xAA,
  kSetCdSpeed = 0xBB,
  kReadCd = 0xBE,
};

struct CommandInfo {
  uint8_t opcode;
  bool needsDisc;
};

constexpr CommandInfo kCommands[] = {
    {kTestUnitReady, true},
    {kInquiry, false},
    {kStartStopUnit, false},
    {kPreventAllow, false},
    {kWrite10, true},
    {kSynchronizeCache, true},
    {kReadToc, true},
    {kReadDiscInformation, true},
    {kReadTrackInformation, true},
    {kModeSelect10, false},
    {kModeSense10, false},
    {kCloseTrackSession, true},
    {kSendCueSheet, true},
    {kWrite12, true},
    {kSetCdSpeed, false},
    {kReadCd, true},
};

// Commands that need the disc answer BECOMING READY this often after a load.
constexpr int kSpinUpCommands = 1;

constexpr char kVendor[] = "KESTRAL ";
constexpr char kProduct[] = "Virtual CD-R    ";
constexpr char kRevision[] = "1.00";

constexpr uint8_t kPageWriteParameters = 0x05;
constexpr uint8_t kPageCapabilities = 0x2A;
constexpr uint8_t kPageAll = 0x3F;

constexpr BlockTypeInfo kTaoBlockTypes[] = {
    {0, 2352, HostForm::kAudio},     {8, 2048, HostForm::kMode1User},
    {9, 2336, HostForm::kFormless},  {10, 2048, HostForm::kForm1PageSub},
    {11, 2056, HostForm::kForm1Sub}, {12, 2324, HostForm::kForm2PageSub},
    {13, 2332, HostForm::kXaMixed},
};

WritePage ChangeableWritePage() {
  WritePage mask{};
  mask[0] = kPageWriteParameters;
  mask[1] = kWritePageSize - 2;
  mask[2] = 0x7F;
  mask[3] = 0xFF;
  mask[4] = 0x0F;
  mask[5] = 0xFF;
  mask[7] = 0x3F;
  mask[8] = 0xFF;
  for (int i = 10; i < kWritePageSize; ++i) mask[i] = 0xFF;
  return mask;
}

uint16_t RoundSpeedDown(uint16_t requested) {
  for (uint16_t speed : kSpeeds) {
    if (speed <= requested) return speed;
  }
  return kSpeeds[std::size(kSpeeds) - 1];
}

}  // namespace

const BlockTypeInfo* FindTaoBlockType(uint8_t code) {
  for (const BlockTypeInfo& info : kTaoBlockTypes) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

WritePage DefaultWritePage() {
  // Track-at-once, data track mode, Mode 1 blocks, link size 7, pause 150.
  WritePage page{};
  page[0] = kPageWriteParameters;
  page[1] = kWritePageSize - 2;
  page[2] = kWriteTypeTao;
  page[3] = 0x04;
  page[4] = 8;
  page[5] = 7;
  page[15] = 150;
  return page;
}

bool DriveCore::Start(std::string& error) {
  page_ = DefaultWritePage();
  folder_ = DiscFolder::Open(dir_, 80, error);
  if (!folder_) return true;
  const std::filesystem::path faultFile = dir_ / kFaultFileName;
  DriveFaults faults;
  std::error_code ec;
  if (std::filesystem::exists(faultFile, ec)) {
    std::ifstream in(faultFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    if (!in || ParseDriveFaults(text.str(), faults, why)) {
      error = FolderErrorText(dir_, in ? why : "the faults file cannot be read");
      folder_.reset();
      return true;
    }
  }
  ApplyFaults(faults);
  return false;
}

bool DriveCore::LoadDisc(std::string& error) {
  folder_ = DiscFolder::Open(dir_, 0, error);
  if (!folder_) return true;
  const std::filesystem::path faultFile = dir_ / kFaultFileName;
  std::error_code ec;
  if (std::filesystem::exists(faultFile, ec)) {
    std::ifstream in(faultFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    DriveFaults faults;
    std::string why;
    if (in && !ParseDriveFaults(text.str(), faults, why)) ApplyFaults(faults);
  }
  notReadyCommands_ = std::max(notReadyCommands_, kSpinUpCommands);
  return false;
}

void DriveCore::ApplyFaults(const DriveFaults& faults) {
  faults_ = faults;
  notReadyCommands_ = faults.notReadyCommands;
  notReadyUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(faults.notReadyMs);
}

void DriveCore::SetFaults(const DriveFaults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  ApplyFaults(faults);
}

DriveFaults DriveCore::Faults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return faults_;
}

std::optional<DiscState> DriveCore::Disc() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Loaded()) return std::nullopt;
  return State();
}

void DriveCore::AbandonRecording() {
  tao_.reset();
  sao_.reset();
  raw_.reset();
}

void DriveCore::StartBusy() {
  busyCommands_ = faults_.immedBusyCommands;
  busyUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(faults_.immedBusyMs);
}

void DriveCore::Execute(ScsiRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  request.status = 0;
  request.scsiStatus = 0;
  request.transferred = 0;
  request.sense.fill(0);
  const Outcome outcome = Dispatch(request);
  request.transferred = outcome.transferred;
  if (outcome.transportError) {
    request.status = kSrbStatusError;
    return;
  }
  if (outcome.sense == kSenseNone) {
    request.status = kSrbStatusComplete;
    return;
  }
  request.status = kSrbStatusError;
  request.scsiStatus = 0x02;  // CHECK CONDITION
  uint8_t sense[18] = {};
  sense[0] = outcome.information ? 0xF0 : 0x70;
  sense[2] = outcome.sense.SenseKey;
  if (outcome.information) StoreBe32(sense + 3, static_cast<uint32_t>(*outcome.information));
  sense[7] = 10;
  sense[12] = outcome.sense.ASC;
  sense[13] = outcome.sense.ASCQ;
  std::memcpy(request.sense.data(), sense, request.sense.size());
}

Outcome DriveCore::Dispatch(ScsiRequest& request) {
  const uint8_t opcode = request.cdb[0];
  if (request.lun != 0) {
    if (opcode != kInquiry) return Fail(kSenseLunNotSupported);
    uint8_t absent[36] = {0x7F};  // no device at this LUN
    return Reply(request, absent, sizeof absent, LoadBe16(&request.cdb[3]));
  }
  const CommandInfo* info = nullptr;
  for (const CommandInfo& command : kCommands) {
    if (command.opcode == opcode) info = &command;
  }
  if (!info) return Fail(kSenseInvalidOpcode);
  if (info->needsDisc) {
    if (!Loaded()) return Fail(trayOpen_ ? kSenseNoDiscTrayOpen : kSenseNoDiscTrayClosed);
    if (notReadyCommands_ > 0) {
      --notReadyCommands_;
      return Fail(kSenseBecomingReady);
    }
    if (std::chrono::steady_clock::now() < notReadyUntil_) return Fail(kSenseBecomingReady);
    if (busyCommands_ > 0) {
      --busyCommands_;
      return Fail(kSenseLongWriteInProgress);
    }
    if (std::chrono::steady_clock::now() < busyUntil_) return Fail(kSenseLongWriteInProgress);
  }
  const uint8_t* cdb = request.cdb.data();
  switch (opcode) {
    case kTestUnitReady:
      return TestUnitReady();
    case kInquiry:
      return Inquiry(request);
    case kStartStopUnit:
      return StartStopUnit(request);
    case kPreventAllow:
      return PreventAllow(request);
    case kModeSense10:
      return ModeSense(request);
    case kModeSelect10:
      return ModeSelect(request);
    case kSetCdSpeed:
      return SetCdSpeed(request);
    case kReadDiscInformation:
      return ReadDiscInformation(request);
    case kReadTrackInformation:
      return ReadTrackInformation(request);
    case kReadToc:
      return ReadToc(request);
    case kReadCd:
      return ReadCd(request);
    case kWrite10:
      return Write(request, static_cast<int32_t>(LoadBe32(cdb + 2)), LoadBe16(cdb + 7));
    case kWrite12:
      return Write(request, static_cast<int32_t>(LoadBe32(cdb + 2)), LoadBe32(cdb + 6));
    case kSendCueSheet:
      return SendCueSheet(request);
    case kSynchronizeCache:
      return SynchronizeCache(request);
    case kCloseTrackSession:
      return CloseTrackSession(request);
    default:
      return Fail(kSenseInvalidOpcode);
  }
}

Outcome DriveCore::Reply(ScsiRequest& request, const uint8_t* data, size_t size,
                         size_t allocation) {
  const size_t wanted = std::min(size, allocation);
  if (wanted == 0) return {};
  if (request.direction != DataDirection::kFromDevice || request.buffer == nullptr) {
    return {kSenseNone, std::nullopt, 0, true};
  }
  const size_t moved = std::min<size_t>(wanted, request.bufferLength);
  std::memcpy(request.buffer, data, moved);
  return {kSenseNone, std::nullopt, static_cast<uint32_t>(moved), false};
}

bool DriveCore::CanTakeData(const ScsiRequest& request, size_t needed) const {
  return needed == 0 || (request.direction == DataDirection::kToDevice &&
                         request.buffer != nullptr && request.bufferLength >= needed);
}

Outcome DriveCore::TestUnitReady() {
  return {};
}

Outcome DriveCore::Inquiry(ScsiRequest& request) {
  const uint8_t* cdb = request.cdb.data();
  if ((cdb[1] & 0x01) != 0 || cdb[2] != 0) return Fail(kSenseInvalidFieldInCdb);
  uint8_t data[36] = {};
  data[0] = 0x05;  // CD/DVD device
  data[1] = 0x80;  // removable
  data[3] = 0x02;
  data[4] = sizeof data - 5;
  std::memcpy(data + 8, kVendor, 8);
  std::memcpy(data + 16, kProduct, 16);
  std::memcpy(data + 32, kRevision, 4);
  return Reply(request, data, sizeof data, LoadBe16(cdb + 3));
}

Outcome DriveCore::StartStopUnit(ScsiRequest& request) {
  switch (request.cdb[4] & 0x03) {
    case 2:  // eject
      if (preventRemoval_) return Fail(kSenseRemovalPrevented);
      // What was sent and not synchronised never reaches the disc.
      AbandonRecording();
      simulatedEnd_.reset();
      folder_.reset();
      trayOpen_ = true;
      return {};
    case 3: {  // load
      trayOpen_ = false;
      std::string error;
      if (!folder_) LoadDisc(error);
      return {};
    }
    default:  // stop, start: the spindle alone
      return {};
  }
}

Outcome DriveCore::PreventAllow(ScsiRequest& request) {
  preventRemoval_ = (request.cdb[4] & 0x01) != 0;
  return {};
}

std::vector<uint8_t> DriveCore::CapabilitiesPage() const {
  const bool writer = faults_.writeMethods != 0;
  const int descriptors = writer ? static_cast<int>(std::size(kSpeeds)) : 0;
  std::vector<uint8_t> page(32 + 4 * descriptors, 0);
  page[0] = kPageCapabilities;
  page[1] = static_cast<uint8_t>(page.size() - 2);
  page[2] = 0x07;                  // reads CD-R, CD-RW, Method 2
  page[3] = writer ? 0x05 : 0x00;  // writes CD-R, test write
  page[4] = 0xF1;                  // BUF, multi-session, Mode 2 Form 1 and 2, audio play
  page[5] = 0x07;                  // raw R-W, accurate CD-DA stream, CD-DA commands
  page[6] = static_cast<uint8_t>(0x29 | (preventRemoval_ ? 0x02 : 0x00));  // tray, eject, lock
  page[7] = 0x03;
  StoreBe16(&page[8], kSpeeds[0]);
  StoreBe16(&page[10], 0x0100);
  StoreBe16(&page[12], static_cast<uint16_t>(faults_.bufferKiB));
  StoreBe16(&page[14], readSpeed_);
  StoreBe16(&page[18], writer ? kSpeeds[0] : 0);
  StoreBe16(&page[20], writer ? writeSpeed_ : 0);
  StoreBe16(&page[22], 0x0001);
  StoreBe16(&page[28], writer ? writeSpeed_ : 0);
  StoreBe16(&page[30], static_cast<uint16_t>(descriptors));
  for (int i = 0; i < descriptors; ++i) StoreBe16(&page[32 + 4 * i + 2], kSpeeds[i]);
  return page;
}

Outcome DriveCore::ModeSense(ScsiRequest& request) {
  const uint8_t* cdb = request.cdb.data();
  const int control = cdb[2] >> 6;
  const uint8_t code = cdb[2] & 0x3F;
  if (control == 3) return Fail(kSenseSavingNotSupported);
  if (code != kPageWriteParameters && code != kPageCapabilities && code != kPageAll) {
    return Fail(kSenseInvalidFieldInCdb);
  }
  // Header: mode data length, medium type and block descriptor length 0. With the pages
  // served here the length byte never equals a page code, which hosts scan for.
  std::vector<uint8_t> answer(8, 0);
  if (code == kPageWriteParameters || code == kPageAll) {
    const WritePage page = control == 1   ? ChangeableWritePage()
                           : control == 2 ? DefaultWritePage()
                                          : page_;
    answer.insert(answer.end(), page.begin(), page.end());
  }
  if (code == kPageCapabilities || code == kPageAll) {
    std::vector<uint8_t> page = CapabilitiesPage();
    if (control == 1) std::fill(page.begin() + 2, page.end(), 0);
    answer.insert(answer.end(), page.begin(), page.end());
  }
  StoreBe16(answer.data(), static_cast<uint16_t>(answer.size() - 2));
  return Reply(request, answer.data(), answer.size(), LoadBe16(cdb + 7));
}

TSenseInfo DriveCore::CheckWritePage(const uint8_t* page) const {
  const uint8_t writeType = page[2] & 0x0F;
  const uint8_t method = writeType == kWriteTypeTao   ? kMethodTao
                         : writeType == kWriteTypeSao ? kMethodSao
                         : writeType == kWriteTypeRaw ? kMethodRaw
                                                      : 0;
  const uint8_t blockType = page[4] & 0x0F;
  const bool dataMode = (page[3] & 0x04) != 0;
  const bool linkSizeValid = (page[2] & 0x20) != 0;
  const uint8_t format = page[8];
  const bool fits = (page[0] & 0x80) == 0 && (method & faults_.writeMethods) != 0 &&
                    (page[3] >> 6) != 2 && (format == 0x00 || format == 0x10 || format == 0x20) &&
                    (!linkSizeValid || page[5] == 7) &&
                    (writeType != kWriteTypeRaw || (faults_.rawTypes & (1u << blockType)) != 0) &&
                    (writeType != kWriteTypeTao ||
                     (FindTaoBlockType(blockType) != nullptr && dataMode == (blockType != 0)));
  return fits ? kSenseNone : kSenseInvalidFieldInList;
}

Outcome DriveCore::ModeSelect(ScsiRequest& request) {
  const uint8_t* cdb = request.cdb.data();
  if ((cdb[1] & 0x10) == 0 || (cdb[1] & 0x01) != 0) return Fail(kSenseInvalidFieldInCdb);
  const size_t length = LoadBe16(cdb + 7);
  if (length == 0) return {};
  if (!CanTakeData(request, length)) return {kSenseNone, std::nullopt, 0, true};
  const uint8_t* list = request.buffer;
  const Outcome taken{kSenseNone, std::nullopt, static_cast<uint32_t>(length), false};
  auto refuse = [&taken](TSenseInfo sense) {
    Outcome outcome = taken;
    outcome.sense = sense;
    return outcome;
  };
  if (length < 8 + 2) return refuse(kSenseParameterListLength);
  if (LoadBe16(list + 6) != 0) return refuse(kSenseInvalidFieldInList);  // no block descriptors
  const uint8_t* page = list + 8;
  if ((page[0] & 0x3F) != kPageWriteParameters || page[1] != kWritePageSize - 2) {
    return refuse(kSenseInvalidFieldInList);
  }
  if (length < 8 + static_cast<size_t>(kWritePageSize)) return refuse(kSenseParameterListLength);
  if (faults_.modeSelectFailure) return refuse(*faults_.modeSelectFailure);
  const TSenseInfo verdict = CheckWritePage(page);
  if (verdict != kSenseNone) return refuse(verdict);
  std::copy(page, page + kWritePageSize, page_.begin());
  if (!TestWrite()) simulatedEnd_.reset();
  return taken;
}

Outcome DriveCore::SetCdSpeed(ScsiRequest& request) {
  if (faults_.setSpeedFailure) return Fail(*faults_.setSpeedFailure);
  const uint8_t* cdb = request.cdb.data();
  if ((cdb[1] & 0x03) > 1) return Fail(kSenseInvalidFieldInCdb);
  readSpeed_ = RoundSpeedDown(LoadBe16(cdb + 2));
  writeSpeed_ = RoundSpeedDown(LoadBe16(cdb + 4));
  return {};
}

}  // namespace kl::vdrive
