/*
 * Carries out SCSI commands on the emulated drive, one at a time under a single mutex. Execute
 * clears the answer fields of the request, picks up changes to the disc folder and calls Dispatch,
 * which hands the command to the tray, the mode pages, the recorders or the reader. These share
 * context_ and report through an Outcome, which Execute turns into status and sense bytes. The
 * checks in Dispatch run in a fixed order, from unit and opcode through disc and readiness to an
 * injected reset, and the first that fails gives the answer.
 */
#include "vdrive/drive_core.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "formats/byte_order.h"
#include "platform/file_io.h"
#include "scsi/mmc_opcodes.h"
#include "vdrive/configuration.h"
#include "vdrive/identity.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

// The commands the drive answers, and which of them need the disc (and so wait while it is
// not ready).
struct CommandInfo {
  MmcOpcode opcode;
  bool needsDisc;
};

// A new command needs an entry here as well as a case in Dispatch; lacking either, it is answered
// as an invalid opcode. MODE SELECT is marked false because Dispatch makes its own check for a
// disc, which a fault can lift.
constexpr CommandInfo kCommands[] = {
    {MmcOpcode::kTestUnitReady, true},
    {MmcOpcode::kInquiry, false},
    {MmcOpcode::kStartStopUnit, false},
    {MmcOpcode::kPreventAllow, false},
    {MmcOpcode::kWrite10, true},
    {MmcOpcode::kSynchronizeCache, true},
    {MmcOpcode::kReadToc, true},
    {MmcOpcode::kReadDiscInformation, true},
    {MmcOpcode::kReadTrackInformation, true},
    {MmcOpcode::kSendOpcInformation, true},
    {MmcOpcode::kModeSelect10, false},
    {MmcOpcode::kModeSense10, false},
    {MmcOpcode::kCloseTrackSession, true},
    {MmcOpcode::kSendCueSheet, true},
    {MmcOpcode::kWrite12, true},
    {MmcOpcode::kSetCdSpeed, false},
    {MmcOpcode::kReadCd, true},
    {MmcOpcode::kGetConfiguration, false},
};

const CommandInfo* FindCommand(uint8_t opcode) {
  for (const CommandInfo& command : kCommands) {
    if (OpcodeByte(command.opcode) == opcode) return &command;
  }
  return nullptr;
}

// A READ CD or WRITE that took a block the faults name as recovered after retries answers
// RECOVERED ERROR for the first of them; the work itself is done.
Outcome Recovered(Outcome outcome, const DriveFaults& faults, int64_t lba, int64_t count) {
  // A real failure keeps its own sense. The search follows the order of the list: if block 50 is
  // listed before block 20, a read of 0 to 99 reports 50. The 64-bit arguments keep lba + count
  // from overflowing.
  if (outcome.sense != kSenseNone || outcome.transportError) return outcome;
  for (const RecoveredBlock& block : faults.recovered) {
    if (block.lba >= lba && block.lba < lba + count) {
      outcome.sense = block.sense;
      outcome.information = block.lba;
      return outcome;
    }
  }
  return outcome;
}

}  // namespace

// Each part is handed the same context_, which is how write parameters set through the mode pages
// reach the recorders and a disc loaded by the tray reaches the reader.
DriveCore::DriveCore(std::filesystem::path dir)
    : context_(std::move(dir)),
      tray_(context_),
      pages_(context_),
      recorders_(context_),
      reader_(context_) {}

bool DriveCore::Start(std::string& error) {
  return tray_.Start(error);
}

// Besides replacing the faults this resets the readiness and disarms a pending reset, so
// countdowns start afresh.
void DriveCore::SetFaults(const DriveFaults& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  context_.ApplyFaults(faults);
}

// A copy of the faults as they stand now, with counters already run down and a reset that has
// struck removed.
DriveFaults DriveCore::Faults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return context_.faults;
}

uint32_t DriveCore::MaxTransferBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return context_.faults.maxTransferBytes;
}

std::optional<DiscState> DriveCore::Disc() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Loaded()) return std::nullopt;
  return context_.Disc();
}

void DriveCore::Execute(ScsiRequest& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  request.status = 0;
  request.scsiStatus = 0;
  request.transferred = 0;
  request.sense.fill(0);
  request.systemError = 0;
  // Like the kernel, which refuses a transfer larger than the queue takes (EINVAL) before any
  // command reaches the drive.
  if (const uint32_t limit = context_.faults.maxTransferBytes;
      limit != 0 && request.direction != DataDirection::kNone && request.bufferLength > limit) {
    // A limit of 65536 lets 65536 bytes pass and refuses 65537; a limit of 0 means none. A command
    // refused here never reaches the log or uses up a fault.
    request.status = kSrbStatusError;
    request.systemError = EINVAL;
    return;
  }
  if (context_.faults.commandLog) LogCommand(request);
  // Another program's drive on the same folder may have recorded since the last command.
  if (Loaded()) context_.folder->Refresh();
  const Outcome outcome = Dispatch(request);
  request.transferred = outcome.transferred;
  // Tested before the sense, so a transport error leaves the SCSI status and the sense bytes at
  // zero.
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
  // Fixed-format sense data. An address sets the top bit of byte 0, marking bytes 3 to 6 as valid:
  // block 1000 gives F0h and 00 00 03 E8. Byte 7 counts what follows it, 10 bytes up to byte 17,
  // for 18 in all.
  uint8_t sense[18] = {};
  sense[0] = outcome.information ? 0xF0 : 0x70;
  sense[2] = outcome.sense.SenseKey;
  if (outcome.information) StoreBe32(sense + 3, static_cast<uint32_t>(*outcome.information));
  sense[7] = 10;
  sense[12] = outcome.sense.ASC;
  sense[13] = outcome.sense.ASCQ;
  std::memcpy(request.sense.data(), sense, request.sense.size());
}

void DriveCore::LogCommand(const ScsiRequest& request) const {
  const MmcCommand* command = FindMmcCommand(request.cdb[0]);
  char line[160];
  const std::string_view name = command ? command->name : std::string_view("?");
  int length = std::snprintf(line, sizeof line, "%ld %.*s", static_cast<long>(getpid()),
                             static_cast<int>(name.size()), name.data());
  for (uint8_t i = 0; i < request.cdbLength && i < request.cdb.size(); ++i) {
    length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), " %02X",
                            request.cdb[i]);
  }
  // The newline takes the place of the terminating zero, which is not written to the file.
  line[length++] = '\n';
  // One write of a whole line on an O_APPEND descriptor: lines of several programs never mix.
  const UniqueFd log(open((context_.dir / kCommandLogFileName).c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  // A line the log cannot take is lost; the command goes on all the same.
  if (log.IsOpen() && WriteFull(log.Fd(), line, static_cast<size_t>(length))) return;
}

// Tells whether this command runs into an injected reset, and if so clears what a reset would
// wipe. Call it after the disc and readiness checks, since it uses the fault up and a command
// refused earlier should leave it in place.
bool DriveCore::MeetsReset(MmcOpcode opcode) {
  DriveFaults& faults = context_.faults;
  bool meets = false;
  if (faults.resetOn) {
    switch (*faults.resetOn) {
      case FaultPoint::kWrite:
        meets = opcode == MmcOpcode::kWrite10 || opcode == MmcOpcode::kWrite12;
        break;
      case FaultPoint::kSyncCache:
        meets = opcode == MmcOpcode::kSynchronizeCache;
        break;
      case FaultPoint::kClose:
        meets = opcode == MmcOpcode::kCloseTrackSession;
        break;
    }
    // The fault strikes once, so the same command sent again goes through.
    if (meets) faults.resetOn.reset();
  }
  // Armed by DriveContext::TrackEnded; other commands pass in the meantime and leave it armed.
  if (context_.resetArmed && opcode == MmcOpcode::kReadDiscInformation) {
    context_.resetArmed = false;
    meets = true;
  }
  if (!meets) return false;
  // The buffer's content and the write parameters the host set are gone, as after power-on.
  recorders_.Eject();
  context_.write = WriteParameters{};
  return true;
}

Outcome DriveCore::Dispatch(ScsiRequest& request) {
  const uint8_t opcode = request.cdb[0];
  // This comes before the opcode lookup, so an unknown opcode for another unit reports the missing
  // unit, not the opcode.
  if (request.lun != 0) {
    if (opcode != OpcodeByte(MmcOpcode::kInquiry)) return Fail(kSenseLunNotSupported);
    return AbsentLunInquiry(request);
  }
  const CommandInfo* info = FindCommand(opcode);
  if (!info) return Fail(kSenseInvalidOpcode);
  // Both refusals look like an unknown opcode and come before the disc check, so they are the same
  // with an empty tray. WRITE(12) is refused unless the faults accept it.
  if ((info->opcode == MmcOpcode::kGetConfiguration && context_.faults.getConfigurationRefused) ||
      (info->opcode == MmcOpcode::kWrite12 && !context_.faults.write12Accepted)) {
    return Fail(kSenseInvalidOpcode);
  }
  // A missing disc is reported before readiness is asked; commands that need no disc skip both and
  // work while the drive is busy.
  if (info->needsDisc) {
    if (!Loaded()) return Fail(tray_.Open() ? kSenseNoDiscTrayOpen : kSenseNoDiscTrayClosed);
    if (const std::optional<TSenseInfo> notReady = context_.readiness.Admit()) {
      return Fail(*notReady);
    }
  }
  // The command that meets the reset is not carried out; the host has to send it again.
  if (MeetsReset(info->opcode)) return Fail(kSensePowerOnReset);
  const uint8_t* cdb = request.cdb.data();
  switch (info->opcode) {
    case MmcOpcode::kTestUnitReady:
      return {};
    case MmcOpcode::kInquiry:
      return Inquiry(request);
    case MmcOpcode::kGetConfiguration:
      return GetConfiguration(request,
                              Loaded() ? std::optional(context_.Disc().medium) : std::nullopt);
    case MmcOpcode::kStartStopUnit: {
      const Outcome outcome = tray_.StartStopUnit(request);
      // Goes by where the tray ended up, not by the outcome, so the recorders drop their work even
      // if the command failed with the tray open.
      if (tray_.Open()) recorders_.Eject();
      return outcome;
    }
    case MmcOpcode::kPreventAllow:
      return tray_.PreventAllow(request);
    case MmcOpcode::kModeSense10:
      return pages_.ModeSense(request, tray_.Locked());
    case MmcOpcode::kModeSelect10: {
      // Write parameters belong to a disc: without one the drive has nothing to check them
      // against.
      if (!Loaded() && !context_.faults.modeSelectWithoutDisc) return Fail(kSenseNoDisc);
      bool applied = false;
      const Outcome outcome = pages_.ModeSelect(request, applied);
      // A MODE SELECT that was not applied, or that keeps test writing on, leaves a running
      // simulation alone.
      if (applied && !context_.write.TestWrite()) recorders_.EndSimulation();
      return outcome;
    }
    case MmcOpcode::kSetCdSpeed:
      return pages_.SetCdSpeed(request);
    case MmcOpcode::kReadDiscInformation:
      return reader_.ReadDiscInformation(request);
    case MmcOpcode::kReadTrackInformation:
      return reader_.ReadTrackInformation(request, recorders_.NextTrack());
    case MmcOpcode::kReadToc:
      return reader_.ReadToc(request);
    case MmcOpcode::kReadCd:
      // The address is read as signed, because the first pregap lies below zero: FF FF FF 6A is
      // block -150. The count has three bytes here, against two in WRITE(10) and four in
      // WRITE(12).
      return Recovered(reader_.ReadCd(request), context_.faults,
                       static_cast<int32_t>(LoadBe32(cdb + 2)), LoadBe24(cdb + 6));
    case MmcOpcode::kWrite10: {
      const auto lba = static_cast<int32_t>(LoadBe32(cdb + 2));
      return Recovered(recorders_.Write(request, lba, LoadBe16(cdb + 7)), context_.faults, lba,
                       LoadBe16(cdb + 7));
    }
    case MmcOpcode::kWrite12: {
      const auto lba = static_cast<int32_t>(LoadBe32(cdb + 2));
      return Recovered(recorders_.Write(request, lba, LoadBe32(cdb + 6)), context_.faults, lba,
                       LoadBe32(cdb + 6));
    }
    case MmcOpcode::kSendOpcInformation:
      // Power calibration is done for the speed in force; with DoOpc = 0 the host's parameter
      // list would be taken, which no host of this drive sends.
      if (context_.faults.opcFailure) return Fail(*context_.faults.opcFailure);
      return {};
    case MmcOpcode::kSendCueSheet:
      return recorders_.SendCueSheet(request);
    case MmcOpcode::kSynchronizeCache:
      return recorders_.SynchronizeCache(request);
    case MmcOpcode::kCloseTrackSession:
      return recorders_.CloseTrackSession(request);
    default:
      return Fail(kSenseInvalidOpcode);
  }
}

}  // namespace kl::vdrive
