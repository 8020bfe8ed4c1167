// The single request path to a drive. Every MMC operation builds a fresh ScsiRequest, hands it
// to ExecSCSICommandWaitReady (which holds it back while the drive is busy) and learns the
// outcome as a ScsiResult: how it ended, the sense key, ASC and ASCQ, the bytes returned.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "scsi/scsi_result.h"
#include "scsi/scsi_transport.h"
#include "scsi/sense_info.h"

namespace kl {

// What every operation of the device layer needs besides its own arguments: the transport
// that reaches the drives and the clock it waits with. A small value of references; the
// objects behind it outlive every operation (they belong to the DeviceLayer or to a test).
struct ScsiContext {
  ScsiTransport& transport;
  Clock& clock;
};

inline constexpr int kMaxBusyWaits = 3000;
inline constexpr uint32_t kBusyWaitMs = 100;
inline constexpr uint32_t kAttemptPauseMs = 250;

// Submits the request once, with the sense of the answer.
ScsiResult ExecSCSICommand(const ScsiContext& scsi, ScsiRequest& request);

// Submits the request again every 100 ms while the drive answers that it is not ready yet
// (2/04/xx, but not 2/04/02 and 2/04/03, which never clear by waiting) or needs more time
// (6/2E/xx); after 3000 such waits it gives up: kTimedOut with that last sense and the
// time-out notice. A unit attention (6/28/xx, 6/29/xx) is answered by submitting the request
// once more at once, except for WRITE(10) and WRITE(12).
ScsiResult ExecSCSICommandWaitReady(const ScsiContext& scsi, ScsiRequest& request);

// The attempts of an MMC operation: up to `attempts` submissions through
// ExecSCSICommandWaitReady with a 250 ms pause after every bad one (the last included). An
// attempt is good when the command succeeded and, if given, `good` accepts the answer (if not:
// kBadAnswer). The result is that of the last attempt, with the notices of them all. A request
// that reaches no device at all (kNoDevice) ends the attempts at once, without pause.
ScsiResult SubmitWithAttempts(const ScsiContext& scsi, ScsiRequest& request, int attempts,
                              const std::function<bool(const ScsiRequest&)>& good = nullptr);

}  // namespace kl
