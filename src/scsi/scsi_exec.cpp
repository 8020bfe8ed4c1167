#include "scsi/scsi_exec.h"

#include "scsi/mmc_opcodes.h"
#include "scsi/scsi_texts.h"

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

bool ExecSCSICommand(const ScsiContext& scsi, ScsiRequest& request, TSenseInfo& sense) {
  sense = TSenseInfo{};
  // A request may be submitted again after a busy answer: nothing of that answer may be read
  // as the outcome of the next one.
  request.status = 0;
  request.scsiStatus = 0;
  request.transferred = 0;
  request.sense.fill(0);
  request.systemError = 0;
  scsi.transport.Execute(request);
  if (request.status == kSrbStatusComplete) return false;
  sense.SenseKey = request.sense[2] & 0x0F;
  sense.ASC = request.sense[12];
  sense.ASCQ = request.sense[13];
  sense.SystemError = request.systemError;
  return true;
}

bool ExecSCSICommandWaitReady(const ScsiContext& scsi, ScsiRequest& request, TSenseInfo& sense) {
  // A unit attention reports what happened before this command (a disc change, a reset), and
  // the drive did not carry the command out: asking again is enough. Not for a WRITE, though:
  // after a reset in the middle of a recording the next address no longer fits.
  bool attentionTaken = IsWrite(request);
  int waits = 0;
  for (;;) {
    const bool failed = ExecSCSICommand(scsi, request, sense);
    if (!failed) return false;
    if (!attentionTaken && IsUnitAttention(sense)) {
      attentionTaken = true;
      continue;
    }
    if (!DriveIsBusy(sense)) return true;
    if (waits == kMaxBusyWaits) {
      scsi.ui.Error(kOperationTimedOutText);
      return true;
    }
    scsi.clock.SleepMs(kBusyWaitMs);
    ++waits;
  }
}

bool SubmitWithAttempts(const ScsiContext& scsi, ScsiRequest& request, int attempts,
                        TSenseInfo& sense, const std::function<bool(const ScsiRequest&)>& good) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const bool failed = ExecSCSICommandWaitReady(scsi, request, sense);
    if (!failed && (!good || good(request))) return false;
    // Nothing answers at that address: there is no drive to wait for or to ask again.
    if (request.status == kSrbStatusNoDevice) return true;
    scsi.clock.SleepMs(kAttemptPauseMs);
  }
  return true;
}

}  // namespace kl
