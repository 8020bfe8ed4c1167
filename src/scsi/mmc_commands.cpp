#include "scsi/mmc_commands.h"

#include <algorithm>
#include <array>
#include <string>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/enum_texts.h"
#include "formats/text.h"
#include "scsi/cdb_lengths.h"
#include "scsi/long_operation.h"
#include "scsi/mmc_opcodes.h"

namespace kl {
namespace {

constexpr int kInfoAnswerSize = 100;

// The CDB's length follows from the opcode's group; the buffer is exactly what the CDB says
// will move (none for commands without a data phase).
ScsiRequest NewRequest(uint8_t haId, uint8_t target, MmcOpcode opcode, DataDirection direction,
                       std::span<uint8_t> buffer) {
  ScsiRequest request;
  request.haId = haId;
  request.target = target;
  request.lun = 0;
  request.cdbLength = CdbLengthOfOpcode(OpcodeByte(opcode));
  request.cdb[0] = OpcodeByte(opcode);
  request.direction = buffer.empty() ? DataDirection::kNone : direction;
  request.buffer = buffer.empty() ? nullptr : buffer.data();
  request.bufferLength = static_cast<uint32_t>(buffer.size());
  return request;
}

// Data sent to the drive is only read by the transport.
std::span<uint8_t> OutgoingBytes(std::span<const uint8_t> data) {
  return {const_cast<uint8_t*>(data.data()), data.size()};
}

// The commands without a data phase and without anything to hand back: attempts only.
ScsiResult SimpleCommand(const ScsiContext& scsi, ScsiRequest request, int attempts) {
  return SubmitWithAttempts(scsi, request, attempts);
}

ScsiResult NotSent() {
  return {ScsiOutcome::kNotSent, {}, 0, {}};
}

ScsiResult NoDataCommand(const ScsiContext& scsi, uint8_t haId, uint8_t target, MmcOpcode opcode,
                         int attempts, uint8_t byte2, uint8_t byte4) {
  ScsiRequest request = NewRequest(haId, target, opcode, DataDirection::kNone, {});
  request.cdb[2] = byte2;
  request.cdb[4] = byte4;
  return SimpleCommand(scsi, request, attempts);
}

constexpr EnumTexts<StartStopAction, 4> kStartStopActionTexts = {{
    {StartStopAction::kStop, "Stop"},
    {StartStopAction::kStart, "Start"},
    {StartStopAction::kEject, "Eject"},
    {StartStopAction::kLoad, "Load"},
}};

constexpr EnumTexts<TocFormat, 5> kTocFormatTexts = {{
    {TocFormat::kToc, "TOC"},
    {TocFormat::kSessionInfo, "SESSIONINFO"},
    {TocFormat::kTocFull, "TOCFULL"},
    {TocFormat::kPma, "PMA"},
    {TocFormat::kAtip, "ATIP"},
}};

}  // namespace

std::string_view StartStopActionText(StartStopAction action) {
  return EnumText(kStartStopActionTexts, action);
}

std::optional<StartStopAction> ParseStartStopAction(std::string_view text) {
  return ParseEnumText(kStartStopActionTexts, text);
}

std::string_view TocFormatText(TocFormat format) {
  return EnumText(kTocFormatTexts, format);
}

std::optional<TocFormat> ParseTocFormat(std::string_view text) {
  return ParseEnumText(kTocFormatTexts, AsciiUpper(text));
}

ScsiResult TestUnitReady(const ScsiContext& scsi, uint8_t haId, uint8_t target) {
  return NoDataCommand(scsi, haId, target, MmcOpcode::kTestUnitReady, 3, 0, 0);
}

ScsiResult StartStopUnit(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                         StartStopAction action) {
  uint8_t code = 0;
  switch (action) {
    case StartStopAction::kStop:
      code = 0;
      break;
    case StartStopAction::kStart:
      code = 1;
      break;
    case StartStopAction::kEject:
      code = 2;
      break;
    case StartStopAction::kLoad:
      code = 3;
      break;
    default:
      // Misuse of the function, not a failure of the drive: nothing goes out.
      return {ScsiOutcome::kGood, {}, 0, {ScsiNotice::kIllegalStartStop}};
  }
  return NoDataCommand(scsi, haId, target, MmcOpcode::kStartStopUnit, 3, 0, code);
}

ScsiResult PreventAllowMediumRemoval(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                                     MediumRemoval removal) {
  return NoDataCommand(scsi, haId, target, MmcOpcode::kPreventAllow, 3, 0,
                       removal == MediumRemoval::kPrevent ? 1 : 0);
}

ScsiResult Inquiry(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                   std::span<uint8_t> buffer) {
  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kInquiry, DataDirection::kFromDevice, buffer);
  request.cdb[4] = static_cast<uint8_t>(buffer.size());
  return SubmitWithAttempts(scsi, request, 1);
}

ScsiResult ModeSense10(const ScsiContext& scsi, uint8_t haId, uint8_t target, uint8_t pageControl,
                       uint8_t pageCode, std::span<uint8_t> buffer) {
  if (buffer.size() > 0xFFFF) return NotSent();
  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kModeSense10, DataDirection::kFromDevice, buffer);
  request.cdb[2] = static_cast<uint8_t>(pageControl + pageCode);
  StoreBe16(&request.cdb[7], static_cast<uint16_t>(buffer.size()));
  ScsiResult result = SubmitWithAttempts(scsi, request, 1);
  // The warning belongs before the command, and before any box the command itself brings.
  if (buffer.size() > 255) {
    result.notices.insert(result.notices.begin(), ScsiNotice::kModeSenseBufferOver255);
  }
  return result;
}

ScsiResult SetCDSpeed(const ScsiContext& scsi, uint8_t haId, uint8_t target, uint16_t readSpeed,
                      uint16_t writeSpeed) {
  ScsiRequest request = NewRequest(haId, target, MmcOpcode::kSetCdSpeed, DataDirection::kNone, {});
  StoreBe16(&request.cdb[2], readSpeed);
  StoreBe16(&request.cdb[4], writeSpeed);
  return SimpleCommand(scsi, request, 3);
}

ScsiResult ModeSelect10(const ScsiContext& scsi, const TDriveData& drive, RecordingMethod method,
                        TrackMode trackMode, SessionFormat sessionFormat, bool testWrite,
                        bool multiSession) {
  std::optional<TWriteParametersList> list =
      BuildWriteParametersList(drive, method, trackMode, sessionFormat, testWrite, multiSession);
  if (!list) return NotSent();
  // The parameter list goes out as long as the CDB says, not the whole buffer it was built in.
  ScsiRequest request =
      NewRequest(drive.HaId, drive.Target, MmcOpcode::kModeSelect10, DataDirection::kToDevice,
                 std::span<uint8_t>(list->bytes).first(list->listLength));
  request.cdb[1] = 0x10;  // page format
  StoreBe16(&request.cdb[7], list->listLength);
  return SimpleCommand(scsi, request, 1);
}

ScsiResult ReadCapabilities(const ScsiContext& scsi, TDriveData& drive) {
  std::array<uint8_t, 255> answer{};
  // The current values are what the drive does now (its speeds, its tray lock); many drives
  // serve no defaults. A drive that refuses the current values may still give its defaults.
  std::vector<ScsiNotice> notices;
  ScsiResult result;
  for (const uint8_t pageControl : {kPageControlCurrent, kPageControlDefault}) {
    result = ModeSense10(scsi, drive.HaId, drive.Target, pageControl, kCapabilitiesPage, answer);
    notices.insert(notices.end(), result.notices.begin(), result.notices.end());
    if (result.outcome != ScsiOutcome::kFailed) break;
  }
  result.notices = std::move(notices);
  if (result.ok() && !ReadCapabilitiesPage(ReturnedBytes(answer, result.transferred), drive)) {
    result.outcome = ScsiOutcome::kBadAnswer;
  }
  return result;
}

ScsiResult ProbeWriteMethods(const ScsiContext& scsi, TDriveData& drive) {
  // Each command's notices are kept, in order; the outcome is that of the probing as a whole.
  std::vector<ScsiNotice> notices;
  auto keepNotices = [&](ScsiResult result) {
    notices.insert(notices.end(), result.notices.begin(), result.notices.end());
    result.notices.clear();
    return result;
  };
  // Default values first; a drive that refuses them, or answers without the page, is asked for
  // its current values.
  ScsiResult pageRead;
  bool havePage = false;
  for (uint8_t pageControl : {uint8_t{0x80}, uint8_t{0x00}}) {
    drive.WriteParameters.fill(0);
    drive.WriteParametersLength = 0;
    pageRead = keepNotices(ModeSense10(scsi, drive.HaId, drive.Target, pageControl,
                                       kWriteParametersPage, drive.WriteParameters));
    if (pageRead.failed()) continue;
    drive.WriteParametersLength = static_cast<uint16_t>(std::min<uint32_t>(
        pageRead.transferred, static_cast<uint32_t>(drive.WriteParameters.size())));
    if (FindModePage(ReturnedBytes(drive.WriteParameters, drive.WriteParametersLength),
                     kWriteParametersPage)) {
      havePage = true;
      break;
    }
    pageRead.outcome = ScsiOutcome::kBadAnswer;
  }
  if (!havePage) {
    pageRead.notices = std::move(notices);
    return pageRead;
  }
  // A drive refuses Test Write when it cannot simulate; probing with it would list such a
  // recorder as a reader. So the probes simulate only where the drive can.
  const bool testWrite = drive.TestWrite;
  std::optional<RecordingMethod> lastAccepted;
  ScsiResult lastRefusal;
  bool noDisc = false;
  auto probe = [&](RecordingMethod method) {
    ScsiResult answer = keepNotices(ModeSelect10(scsi, drive, method, TrackMode::kAudio,
                                                 SessionFormat::kCdDaOrCdRom, testWrite, false));
    if (answer.failed()) {
      noDisc = noDisc || (answer.sense.SenseKey == kSenseKeyNotReady &&
                          answer.sense.ASC == kAscMediumNotPresent);
      lastRefusal = std::move(answer);
      return false;
    }
    lastAccepted = method;
    return true;
  };
  drive.CanSAO = probe(RecordingMethod::kSessionAtOnce);
  // Raw writing with the P-Q block where the drive has it, else with raw P-W, as many drives
  // have one of the two only.
  drive.RawBlockType = kRawBlockTypePq;
  drive.CanDAO = probe(RecordingMethod::kDiscAtOnce);
  if (!drive.CanDAO) {
    drive.RawBlockType = kRawBlockTypePw;
    drive.CanDAO = probe(RecordingMethod::kDiscAtOnce);
    if (!drive.CanDAO) drive.RawBlockType = kRawBlockTypePq;
  }
  drive.CanTAO = probe(RecordingMethod::kTrackAtOnce);
  // The last accepted probe stays in force: it must not leave the drive simulating, or the
  // next program to record on it would burn nothing. Should the drive refuse that, there is
  // nothing better to leave it with: the methods it took are still its methods.
  if (testWrite && lastAccepted) {
    (void)keepNotices(ModeSelect10(scsi, drive, *lastAccepted, TrackMode::kAudio,
                                   SessionFormat::kCdDaOrCdRom, false, false));
  }
  // Most drives take no write parameters without a disc: that says nothing of the methods. A
  // drive whose capabilities say it records is then offered every method; the burn's own
  // write parameters find out, before anything is written, whether it takes the chosen one.
  if (!lastAccepted && noDisc && (drive.CDRWrite || drive.CDRWWrite)) {
    drive.CanSAO = drive.CanDAO = drive.CanTAO = true;
  }
  ScsiResult result =
      drive.CanSAO || drive.CanDAO || drive.CanTAO ? ScsiResult{} : std::move(lastRefusal);
  result.notices = std::move(notices);
  return result;
}

ScsiResult ReadTOC(const ScsiContext& scsi, uint8_t haId, uint8_t target, TocFormat format,
                   bool msf, bool legacy, std::span<uint8_t, kTocBufferSize> buffer,
                   uint8_t trackSession) {
  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kReadToc, DataDirection::kFromDevice, buffer);
  request.cdb[1] = msf ? 0x02 : 0x00;
  request.cdb[6] = trackSession;
  StoreBe16(&request.cdb[7], kTocBufferSize);
  if (!legacy) {
    switch (format) {
      case TocFormat::kToc:
        request.cdb[2] = 0;
        break;
      case TocFormat::kSessionInfo:
        request.cdb[2] = 1;
        break;
      case TocFormat::kTocFull:
        request.cdb[2] = 2;
        break;
      case TocFormat::kPma:
        request.cdb[2] = 3;
        break;
      case TocFormat::kAtip:
        request.cdb[2] = 4;
        break;
    }
  } else if (format == TocFormat::kSessionInfo) {
    request.cdb[9] = 0x40;
  } else if (format == TocFormat::kTocFull) {
    request.cdb[9] = 0x80;
  }
  ScsiResult result = SubmitWithAttempts(scsi, request, 1);
  // Said before anything the command itself brings, as it was decided before it went out.
  if (legacy && (format == TocFormat::kPma || format == TocFormat::kAtip)) {
    result.notices.insert(result.notices.begin(), ScsiNotice::kLegacyTocFormat);
  }
  return result;
}

namespace {
// The expected sector type field of READ CD.
uint8_t ExpectedSectorType(SectorMode mode) {
  switch (mode) {
    case SectorMode::kAudio:
      return 1;
    case SectorMode::kMode1:
      return 2;
    case SectorMode::kMode2:
      return 3;
    case SectorMode::kM2F1:
      return 4;
    case SectorMode::kM2F2:
      return 5;
    case SectorMode::kUnknown:
      break;
  }
  return 0;
}
}  // namespace

ScsiResult ReadCD(const ScsiContext& scsi, uint8_t haId, uint8_t target, SectorMode sectorType,
                  bool raw, bool subChannel, uint32_t lba, uint16_t blocks,
                  std::span<uint8_t> buffer, bool checkSectorType) {
  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kReadCd, DataDirection::kFromDevice, buffer);
  if (checkSectorType) request.cdb[1] = static_cast<uint8_t>(ExpectedSectorType(sectorType) << 2);
  StoreBe32(&request.cdb[2], lba);
  StoreBe16(&request.cdb[7], blocks);
  if (sectorType == SectorMode::kAudio) {
    request.cdb[9] = 0x10;
  } else if (raw) {
    request.cdb[9] = 0xF8;
  } else if (sectorType == SectorMode::kM2F1 || sectorType == SectorMode::kM2F2 ||
             sectorType == SectorMode::kMode2) {
    request.cdb[9] = 0x58;
  } else {
    request.cdb[9] = 0x10;
  }
  request.cdb[10] = subChannel ? 0x01 : 0x00;
  return SubmitWithAttempts(scsi, request, 1);
}

ScsiResult GetConfiguration(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                            uint16_t& currentProfile) {
  // The feature header alone: the profile list after it is not needed.
  constexpr uint16_t kHeaderSize = 8;
  std::array<uint8_t, kHeaderSize> answer{};
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kGetConfiguration, DataDirection::kFromDevice, answer);
  request.cdb[1] = 0x02;  // only the feature the starting number names: the profile list
  StoreBe16(&request.cdb[7], kHeaderSize);
  ScsiResult result = SubmitWithAttempts(
      scsi, request, 1, [](const ScsiRequest& done) { return done.transferred >= kHeaderSize; });
  if (result.ok()) currentProfile = LoadBe16(&answer[6]);
  return result;
}

ScsiResult ReadDiscInformation(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                               TDiscInformation& info) {
  std::array<uint8_t, kInfoAnswerSize> answer{};
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kReadDiscInformation, DataDirection::kFromDevice, answer);
  StoreBe16(&request.cdb[7], kInfoAnswerSize);
  std::optional<TDiscInformation> parsed;
  ScsiResult result = SubmitWithAttempts(scsi, request, 3, [&](const ScsiRequest& done) {
    parsed = ParseDiscInformation(ReturnedBytes(answer, done.transferred));
    return parsed.has_value();
  });
  if (result.ok()) info = *parsed;
  return result;
}

namespace {
// Address type 00b: the track that holds a block; 01b: a track number.
ScsiResult ReadTrackInformationOf(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                                  uint8_t addressType, uint32_t address, TTrackInformation& info) {
  std::array<uint8_t, kInfoAnswerSize> answer{};
  ScsiRequest request = NewRequest(haId, target, MmcOpcode::kReadTrackInformation,
                                   DataDirection::kFromDevice, answer);
  request.cdb[1] = addressType;
  StoreBe32(&request.cdb[2], address);
  StoreBe16(&request.cdb[7], kInfoAnswerSize);
  std::optional<TTrackInformation> parsed;
  ScsiResult result = SubmitWithAttempts(scsi, request, 3, [&](const ScsiRequest& done) {
    parsed = ParseTrackInformation(ReturnedBytes(answer, done.transferred));
    return parsed.has_value();
  });
  if (result.ok()) info = *parsed;
  return result;
}
}  // namespace

ScsiResult ReadTrackInformation(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                                uint32_t track, TTrackInformation& info) {
  return ReadTrackInformationOf(scsi, haId, target, 0x01, track, info);
}

ScsiResult ReadTrackInformationAt(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                                  int32_t lba, TTrackInformation& info) {
  return ReadTrackInformationOf(scsi, haId, target, 0x00, static_cast<uint32_t>(lba), info);
}

ScsiResult SendCueSheet(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                        std::span<const uint8_t> cueSheet) {
  if (cueSheet.size() > 0xFFFF) return NotSent();
  ScsiRequest request = NewRequest(haId, target, MmcOpcode::kSendCueSheet, DataDirection::kToDevice,
                                   OutgoingBytes(cueSheet));
  StoreBe16(&request.cdb[7], static_cast<uint16_t>(cueSheet.size()));
  return SimpleCommand(scsi, request, 1);
}

ScsiResult Write10(const ScsiContext& scsi, uint8_t haId, uint8_t target, int32_t lba,
                   int32_t sectorCount, std::span<const uint8_t> data) {
  if (sectorCount < 0 || sectorCount > 0xFFFF) return NotSent();
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kWrite10, DataDirection::kToDevice, OutgoingBytes(data));
  StoreBe32(&request.cdb[2], static_cast<uint32_t>(lba));
  StoreBe16(&request.cdb[7], static_cast<uint16_t>(sectorCount));
  return SubmitWithAttempts(scsi, request, 1);
}

ScsiResult Write12(const ScsiContext& scsi, uint8_t haId, uint8_t target, int32_t lba,
                   int32_t sectorCount, std::span<const uint8_t> data) {
  if (sectorCount < 0) return NotSent();
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kWrite12, DataDirection::kToDevice, OutgoingBytes(data));
  StoreBe32(&request.cdb[2], static_cast<uint32_t>(lba));
  StoreBe32(&request.cdb[6], static_cast<uint32_t>(sectorCount));
  return SubmitWithAttempts(scsi, request, 1);
}

ScsiResult SendOpcInformation(const ScsiContext& scsi, uint8_t haId, uint8_t target) {
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kSendOpcInformation, DataDirection::kNone, {});
  request.cdb[1] = 0x01;  // DoOpc; no parameter list
  return SimpleCommand(scsi, request, 1);
}

ScsiResult SynchronizeCache(const ScsiContext& scsi, uint8_t haId, uint8_t target) {
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kSynchronizeCache, DataDirection::kNone, {});
  request.cdb[1] = 0x02;  // IMMED
  return SubmitLongOperation(scsi, request);
}

ScsiResult CloseTrackSession(const ScsiContext& scsi, uint8_t haId, uint8_t target) {
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kCloseTrackSession, DataDirection::kNone, {});
  request.cdb[1] = 0x01;  // IMMED
  request.cdb[2] = 0x02;  // close the session
  return SubmitLongOperation(scsi, request);
}

}  // namespace kl
