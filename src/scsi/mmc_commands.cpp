#include "scsi/mmc_commands.h"

#include <algorithm>
#include <array>
#include <string>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/enum_texts.h"
#include "formats/text.h"
#include "scsi/cdb_lengths.h"
#include "scsi/mmc_opcodes.h"
#include "scsi/scsi_texts.h"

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
bool SimpleCommand(const ScsiContext& scsi, ScsiRequest request, int attempts) {
  TSenseInfo sense;
  return SubmitWithAttempts(scsi, request, attempts, sense);
}

bool NoDataCommand(const ScsiContext& scsi, uint8_t haId, uint8_t target, MmcOpcode opcode,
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

bool TestUnitReady(const ScsiContext& scsi, uint8_t haId, uint8_t target) {
  return NoDataCommand(scsi, haId, target, MmcOpcode::kTestUnitReady, 3, 0, 0);
}

bool StartStopUnit(const ScsiContext& scsi, uint8_t haId, uint8_t target, StartStopAction action) {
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
      scsi.ui.Error(kIllegalStartStopText);
      return false;
  }
  return NoDataCommand(scsi, haId, target, MmcOpcode::kStartStopUnit, 3, 0, code);
}

bool PreventAllowMediumRemoval(const ScsiContext& scsi, uint8_t haId, uint8_t target) {
  return NoDataCommand(scsi, haId, target, MmcOpcode::kPreventAllow, 3, 0, 0);
}

bool Inquiry(const ScsiContext& scsi, uint8_t haId, uint8_t target, std::span<uint8_t> buffer,
             uint32_t* transferred) {
  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kInquiry, DataDirection::kFromDevice, buffer);
  request.cdb[4] = static_cast<uint8_t>(buffer.size());
  TSenseInfo sense;
  const bool failed = SubmitWithAttempts(scsi, request, 1, sense);
  if (transferred) *transferred = failed ? 0 : request.transferred;
  return failed;
}

bool ModeSense10(const ScsiContext& scsi, uint8_t haId, uint8_t target, uint8_t pageControl,
                 uint8_t pageCode, std::span<uint8_t> buffer, uint32_t* transferred) {
  if (transferred) *transferred = 0;
  if (buffer.size() > 0xFFFF) return true;
  if (buffer.size() > 255) scsi.ui.Error(kModeSenseBufferWarningText);
  std::fill(buffer.begin(), buffer.end(), uint8_t{0});
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kModeSense10, DataDirection::kFromDevice, buffer);
  request.cdb[2] = static_cast<uint8_t>(pageControl + pageCode);
  StoreBe16(&request.cdb[7], static_cast<uint16_t>(buffer.size()));
  TSenseInfo sense;
  const bool failed = SubmitWithAttempts(scsi, request, 1, sense);
  if (transferred && !failed) *transferred = request.transferred;
  return failed;
}

bool SetCDSpeed(const ScsiContext& scsi, uint8_t haId, uint8_t target, uint16_t readSpeed,
                uint16_t writeSpeed) {
  ScsiRequest request = NewRequest(haId, target, MmcOpcode::kSetCdSpeed, DataDirection::kNone, {});
  StoreBe16(&request.cdb[2], readSpeed);
  StoreBe16(&request.cdb[4], writeSpeed);
  return SimpleCommand(scsi, request, 3);
}

bool ModeSelect10(const ScsiContext& scsi, const TDriveData& drive, int methodCode,
                  TrackMode trackMode, SessionFormat sessionFormat, bool testWrite,
                  bool multiSession) {
  std::optional<TWriteParametersList> list = BuildWriteParametersList(
      drive, methodCode, trackMode, sessionFormat, testWrite, multiSession);
  if (!list) return true;
  // The parameter list goes out as long as the CDB says, not the whole buffer it was built in.
  ScsiRequest request =
      NewRequest(drive.HaId, drive.Target, MmcOpcode::kModeSelect10, DataDirection::kToDevice,
                 std::span<uint8_t>(list->bytes).first(list->listLength));
  request.cdb[1] = 0x10;  // page format
  StoreBe16(&request.cdb[7], list->listLength);
  return SimpleCommand(scsi, request, 1);
}

bool ReadCapabilities(const ScsiContext& scsi, TDriveData& drive) {
  std::array<uint8_t, 255> answer{};
  uint32_t transferred = 0;
  if (ModeSense10(scsi, drive.HaId, drive.Target, 0x80, kCapabilitiesPage, answer, &transferred)) {
    return false;
  }
  return ReadCapabilitiesPage(ReturnedBytes(answer, transferred), drive);
}

bool ProbeWriteMethods(const ScsiContext& scsi, TDriveData& drive) {
  // Default values first; a drive that refuses them, or answers without the page, is asked for
  // its current values.
  bool havePage = false;
  for (uint8_t pageControl : {uint8_t{0x80}, uint8_t{0x00}}) {
    drive.WriteParameters.fill(0);
    drive.WriteParametersLength = 0;
    uint32_t transferred = 0;
    if (ModeSense10(scsi, drive.HaId, drive.Target, pageControl, kWriteParametersPage,
                    drive.WriteParameters, &transferred)) {
      continue;
    }
    drive.WriteParametersLength = static_cast<uint16_t>(
        std::min<uint32_t>(transferred, static_cast<uint32_t>(drive.WriteParameters.size())));
    if (FindModePage(ReturnedBytes(drive.WriteParameters, drive.WriteParametersLength),
                     kWriteParametersPage)) {
      havePage = true;
      break;
    }
  }
  if (!havePage) return false;
  // A drive refuses Test Write when it cannot simulate; probing with it would list such a
  // recorder as a reader. So the probes simulate only where the drive can.
  const bool testWrite = drive.TestWrite;
  int lastAccepted = 0;
  auto probe = [&](int method) {
    const bool accepted = !ModeSelect10(scsi, drive, method, TrackMode::kAudio,
                                        SessionFormat::kCdDaOrCdRom, testWrite, false);
    if (accepted) lastAccepted = method;
    return accepted;
  };
  drive.CanSAO = probe(kMethodSAO);
  drive.CanDAO = probe(kMethodDAO);
  drive.CanTAO = probe(kMethodTAO);
  // The last accepted probe stays in force: it must not leave the drive simulating, or the
  // next program to record on it would burn nothing.
  if (testWrite && lastAccepted != 0) {
    ModeSelect10(scsi, drive, lastAccepted, TrackMode::kAudio, SessionFormat::kCdDaOrCdRom, false,
                 false);
  }
  return drive.CanSAO || drive.CanDAO || drive.CanTAO;
}

bool ReadTOC(const ScsiContext& scsi, uint8_t haId, uint8_t target, TocFormat format, bool msf,
             bool legacy, std::span<uint8_t, kTocBufferSize> buffer, TSenseInfo& sense,
             uint8_t trackSession, uint32_t* transferred) {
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
  } else if (format == TocFormat::kPma || format == TocFormat::kAtip) {
    scsi.ui.Message(kLegacyReadTocText);
  }
  const bool failed = SubmitWithAttempts(scsi, request, 1, sense);
  if (transferred) *transferred = failed ? 0 : request.transferred;
  return failed;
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

bool ReadCD(const ScsiContext& scsi, uint8_t haId, uint8_t target, SectorMode sectorType, bool raw,
            bool subChannel, uint32_t lba, uint16_t blocks, std::span<uint8_t> buffer,
            TSenseInfo& sense, uint32_t* transferred, bool checkSectorType) {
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
  const bool failed = SubmitWithAttempts(scsi, request, 1, sense);
  if (transferred) *transferred = failed ? 0 : request.transferred;
  return failed;
}

bool GetConfiguration(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                      uint16_t& currentProfile, TSenseInfo& sense) {
  // The feature header alone: the profile list after it is not needed.
  constexpr uint16_t kHeaderSize = 8;
  std::array<uint8_t, kHeaderSize> answer{};
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kGetConfiguration, DataDirection::kFromDevice, answer);
  request.cdb[1] = 0x02;  // only the feature the starting number names: the profile list
  StoreBe16(&request.cdb[7], kHeaderSize);
  const bool failed = SubmitWithAttempts(scsi, request, 1, sense, [](const ScsiRequest& done) {
    return done.transferred >= kHeaderSize;
  });
  if (failed) return true;
  currentProfile = LoadBe16(&answer[6]);
  return false;
}

bool ReadDiscInformation(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                         TDiscInformation& info) {
  std::array<uint8_t, kInfoAnswerSize> answer{};
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kReadDiscInformation, DataDirection::kFromDevice, answer);
  StoreBe16(&request.cdb[7], kInfoAnswerSize);
  std::optional<TDiscInformation> parsed;
  TSenseInfo sense;
  const bool failed = SubmitWithAttempts(scsi, request, 3, sense, [&](const ScsiRequest& done) {
    parsed = ParseDiscInformation(ReturnedBytes(answer, done.transferred));
    return parsed.has_value();
  });
  if (failed) return true;
  info = *parsed;
  return false;
}

bool ReadTrackInformation(const ScsiContext& scsi, uint8_t haId, uint8_t target, uint32_t track,
                          TTrackInformation& info) {
  std::array<uint8_t, kInfoAnswerSize> answer{};
  ScsiRequest request = NewRequest(haId, target, MmcOpcode::kReadTrackInformation,
                                   DataDirection::kFromDevice, answer);
  request.cdb[1] = 0x01;  // the address is a track number
  StoreBe32(&request.cdb[2], track);
  StoreBe16(&request.cdb[7], kInfoAnswerSize);
  std::optional<TTrackInformation> parsed;
  TSenseInfo sense;
  const bool failed = SubmitWithAttempts(scsi, request, 3, sense, [&](const ScsiRequest& done) {
    parsed = ParseTrackInformation(ReturnedBytes(answer, done.transferred));
    return parsed.has_value();
  });
  if (failed) return true;
  info = *parsed;
  return false;
}

bool SendCueSheet(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                  std::span<const uint8_t> cueSheet) {
  if (cueSheet.size() > 0xFFFF) return true;
  ScsiRequest request = NewRequest(haId, target, MmcOpcode::kSendCueSheet, DataDirection::kToDevice,
                                   OutgoingBytes(cueSheet));
  StoreBe16(&request.cdb[7], static_cast<uint16_t>(cueSheet.size()));
  return SimpleCommand(scsi, request, 1);
}

bool Write10(const ScsiContext& scsi, uint8_t haId, uint8_t target, int32_t lba,
             int32_t sectorCount, std::span<const uint8_t> data, TSenseInfo& sense) {
  sense = TSenseInfo{};
  if (sectorCount < 0 || sectorCount > 0xFFFF) return true;
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kWrite10, DataDirection::kToDevice, OutgoingBytes(data));
  StoreBe32(&request.cdb[2], static_cast<uint32_t>(lba));
  StoreBe16(&request.cdb[7], static_cast<uint16_t>(sectorCount));
  return SubmitWithAttempts(scsi, request, 1, sense);
}

bool Write12(const ScsiContext& scsi, uint8_t haId, uint8_t target, int32_t lba,
             int32_t sectorCount, std::span<const uint8_t> data, TSenseInfo& sense) {
  sense = TSenseInfo{};
  if (sectorCount < 0) return true;
  ScsiRequest request =
      NewRequest(haId, target, MmcOpcode::kWrite12, DataDirection::kToDevice, OutgoingBytes(data));
  StoreBe32(&request.cdb[2], static_cast<uint32_t>(lba));
  StoreBe32(&request.cdb[6], static_cast<uint32_t>(sectorCount));
  return SubmitWithAttempts(scsi, request, 1, sense);
}

bool SynchronizeCache(const ScsiContext& scsi, uint8_t haId, uint8_t target) {
  return NoDataCommand(scsi, haId, target, MmcOpcode::kSynchronizeCache, 9, 0, 0);
}

bool CloseTrackSession(const ScsiContext& scsi, uint8_t haId, uint8_t target) {
  return NoDataCommand(scsi, haId, target, MmcOpcode::kCloseTrackSession, 3, 0x02, 0);
}

}  // namespace kl
