#include "scsi/scsi_exec.h"

#include "scsi/scsi_texts.h"

namespace kl {
namespace {

bool DriveIsBusy(const TSenseInfo& sense) {
  return (sense.SenseKey == kSenseKeyNotReady && sense.ASC == kAscLogicalUnitNotReady) ||
         (sense.SenseKey == kSenseKeyUnitAttention && sense.ASC == kAscInsufficientTime);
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
  scsi.transport.Execute(request);
  if (request.status == kSrbStatusComplete) return false;
  sense.SenseKey = request.sense[2] & 0x0F;
  sense.ASC = request.sense[12];
  sense.ASCQ = request.sense[13];
  return true;
}

bool ExecSCSICommandWaitReady(const ScsiContext& scsi, ScsiRequest& request, TSenseInfo& sense) {
  for (int waits = 0;; ++waits) {
    const bool failed = ExecSCSICommand(scsi, request, sense);
    if (!failed || !DriveIsBusy(sense)) return failed;
    if (waits == kMaxBusyWaits) {
      scsi.ui.Error(kOperationTimedOutText);
      return true;
    }
    scsi.clock.SleepMs(kBusyWaitMs);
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
