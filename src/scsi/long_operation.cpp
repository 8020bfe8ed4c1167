#include "scsi/long_operation.h"

#include "scsi/cdb_lengths.h"
#include "scsi/mmc_opcodes.h"

namespace kl {
namespace {

// Answers of a drive at work: becoming ready, an operation or a long write in progress.
bool StillWorking(const TSenseInfo& sense) {
  return sense.SenseKey == kSenseKeyNotReady && sense.ASC == kAscLogicalUnitNotReady &&
         (sense.ASCQ == 0x01 || sense.ASCQ == 0x07 || sense.ASCQ == 0x08);
}

ScsiResult TimedOut(ScsiResult last) {
  last.outcome = ScsiOutcome::kTimedOut;
  last.notices.push_back(ScsiNotice::kTimedOut);
  return last;
}

}  // namespace

ScsiResult SubmitLongOperation(const ScsiContext& scsi, ScsiRequest& request) {
  uint32_t waitedMs = 0;
  // One pause between two questions; false once the operation's time is spent.
  auto pause = [&] {
    if (waitedMs >= kLongOperationLimitMs) return false;
    scsi.clock.SleepMs(kLongOperationPollMs);
    waitedMs += kLongOperationPollMs;
    return true;
  };
  ScsiResult result = ExecSCSICommand(scsi, request);
  while (result.failed() && StillWorking(result.sense)) {
    if (!pause()) return TimedOut(std::move(result));
    result = ExecSCSICommand(scsi, request);
  }
  if (result.failed()) return result;

  ScsiRequest poll;
  poll.haId = request.haId;
  poll.target = request.target;
  poll.lun = request.lun;
  poll.cdb[0] = OpcodeByte(MmcOpcode::kTestUnitReady);
  poll.cdbLength = CdbLengthOfOpcode(poll.cdb[0]);
  poll.direction = DataDirection::kNone;
  for (;;) {
    ScsiResult answer = ExecSCSICommand(scsi, poll);
    if (answer.ok()) return result;
    // A failure the drive met while it worked on, a reset, a disc taken out: the operation's.
    if (!StillWorking(answer.sense)) return answer;
    if (!pause()) return TimedOut(std::move(answer));
  }
}

}  // namespace kl
