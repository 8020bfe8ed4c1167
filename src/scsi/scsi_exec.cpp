#include "scsi/scsi_exec.h"

#include "scsi/mmc_opcodes.h"

namespace kl {
namespace {

bool DriveIsBusy(const TSenseInfo& sense) {
  if (sense.SenseKey == kSenseKeyNotReady && sense.ASC == kAscLogicalUnitNotReady) {
    // A drive that wants a command or a hand before it gets ready stays not ready however long
    // it is asked.
    return sense.ASCQ != kAscqInitializingCommandRequired &&
           sense.ASCQ != kAscqManualInterventionRequired;
  }
  return sense.SenseKey == kSenseKeyUnitAttention && sense.ASC == kAscInsufficientTime;
}

bool IsUnitAttention(const TSenseInfo& sense) {
  return sense.SenseKey == kSenseKeyUnitAttention &&
         (sense.ASC == kAscMediumMayHaveChanged || sense.ASC == kAscResetOccurred);
}

bool IsWrite(const ScsiRequest& request) {
  return request.cdb[0] == OpcodeByte(MmcOpcode::kWrite10) ||
         request.cdb[0] == OpcodeByte(MmcOpcode::kWrite12);
}

}  // namespace

uint64_t BusyLimitMs(const ScsiRequest& request) {
  const uint8_t opcode = request.cdb[0];
  return opcode == OpcodeByte(MmcOpcode::kSynchronizeCache) ||
                 opcode == OpcodeByte(MmcOpcode::kCloseTrackSession)
             ? kFinishingBusyLimitMs
             : kQueryBusyLimitMs;
}

ScsiResult ExecSCSICommand(const ScsiContext& scsi, ScsiRequest& request) {
  // A request may be submitted again after a busy answer: nothing of that answer may be read
  // as the outcome of the next one.
  request.status = 0;
  request.scsiStatus = 0;
  request.transferred = 0;
  request.sense.fill(0);
  request.systemError = 0;
  scsi.transport.Execute(request);
  ScsiResult result;
  if (request.status == kSrbStatusComplete) {
    result.transferred = request.transferred;
    return result;
  }
  result.outcome =
      request.status == kSrbStatusNoDevice ? ScsiOutcome::kNoDevice : ScsiOutcome::kFailed;
  result.sense.SenseKey = request.sense[2] & 0x0F;
  result.sense.ASC = request.sense[12];
  result.sense.ASCQ = request.sense[13];
  result.sense.SystemError = request.systemError;
  // RECOVERED ERROR: the command was carried out, its data moved; the sense is only news.
  if (result.outcome == ScsiOutcome::kFailed && result.sense.SystemError == 0 &&
      result.sense.SenseKey == kSenseKeyRecoveredError) {
    result.outcome = ScsiOutcome::kGood;
    result.transferred = request.transferred;
    result.notices.push_back(ScsiNotice::kRecoveredError);
  }
  return result;
}

ScsiResult ExecSCSICommandWaitReady(const ScsiContext& scsi, ScsiRequest& request) {
  uint64_t busyLeftMs = BusyLimitMs(request);
  return ExecSCSICommandWaitReady(scsi, request, busyLeftMs);
}

ScsiResult ExecSCSICommandWaitReady(const ScsiContext& scsi, ScsiRequest& request,
                                    uint64_t& busyLeftMs) {
  // A unit attention reports what happened before this command (a disc change, a reset), and
  // the drive did not carry the command out: asking again is enough. Not for a WRITE, though:
  // after a reset in the middle of a recording the next address no longer fits.
  bool attentionTaken = IsWrite(request);
  for (;;) {
    ScsiResult result = ExecSCSICommand(scsi, request);
    if (result.ok()) return result;
    if (!attentionTaken && IsUnitAttention(result.sense)) {
      attentionTaken = true;
      continue;
    }
    if (!DriveIsBusy(result.sense)) return result;
    if (busyLeftMs < kBusyWaitMs) {
      result.outcome = ScsiOutcome::kTimedOut;
      result.notices.push_back(ScsiNotice::kTimedOut);
      return result;
    }
    scsi.clock.SleepMs(kBusyWaitMs);
    busyLeftMs -= kBusyWaitMs;
  }
}

ScsiResult SubmitWithAttempts(const ScsiContext& scsi, ScsiRequest& request, int attempts,
                              const std::function<bool(const ScsiRequest&)>& good,
                              std::optional<uint64_t> busyLimitMs) {
  // No attempt at all sends nothing.
  ScsiResult last{ScsiOutcome::kNotSent, {}, 0, {}};
  std::vector<ScsiNotice> notices;
  uint64_t busyLeftMs = busyLimitMs.value_or(BusyLimitMs(request));
  for (int attempt = 0; attempt < attempts; ++attempt) {
    last = ExecSCSICommandWaitReady(scsi, request, busyLeftMs);
    notices.insert(notices.end(), last.notices.begin(), last.notices.end());
    if (last.ok()) {
      if (!good || good(request)) break;
      last = ScsiResult{ScsiOutcome::kBadAnswer, {}, 0, {}};
    }
    // Nothing answers at that address, or the operation's time for a busy drive is spent:
    // there is nothing to wait for or to ask again.
    if (last.outcome == ScsiOutcome::kNoDevice || last.timedOut()) break;
    scsi.clock.SleepMs(kAttemptPauseMs);
  }
  last.notices = std::move(notices);
  return last;
}

}  // namespace kl
