// The single request path to a drive. Every MMC operation builds a fresh ScsiRequest, hands it
// to ExecSCSICommandWaitReady (which holds it back while the drive is busy) and learns the
// outcome as a ScsiResult: how it ended, the sense key, ASC and ASCQ, the bytes returned.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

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

inline constexpr uint32_t kBusyWaitMs = 100;
inline constexpr uint32_t kAttemptPauseMs = 250;
// How long one operation waits in all for a drive that answers busy: a query or an ordinary
// command is given 30 s, as a drive that is spinning up or taking a disc is ready by then;
// SYNCHRONIZE CACHE and CLOSE TRACK/SESSION an hour, as a drive may write out its buffer or a
// lead-out at 1x meanwhile.
inline constexpr uint64_t kQueryBusyLimitMs = 30'000;
inline constexpr uint64_t kFinishingBusyLimitMs = 3'600'000;

// The bound of the request's operation, by its opcode.
uint64_t BusyLimitMs(const ScsiRequest& request);

// Submits the request once, with the sense of the answer. A RECOVERED ERROR (sense key 1) is
// success: the drive did what was asked; its sense is kept, with the notice that logs it.
ScsiResult ExecSCSICommand(const ScsiContext& scsi, ScsiRequest& request);

// Submits the request again every 100 ms while the drive answers that it is not ready yet
// (2/04/xx, but not 2/04/02 and 2/04/03, which never clear by waiting) or needs more time
// (6/2E/xx), as long as `busyLeftMs` lasts (each wait is taken from it); then it gives up:
// kTimedOut with that last sense and the time-out notice. A unit attention (6/28/xx, 6/29/xx)
// is answered by submitting the request once more at once, except for WRITE(10) and WRITE(12).
ScsiResult ExecSCSICommandWaitReady(const ScsiContext& scsi, ScsiRequest& request,
                                    uint64_t& busyLeftMs);
// The same with the whole bound of the request's operation (BusyLimitMs).
ScsiResult ExecSCSICommandWaitReady(const ScsiContext& scsi, ScsiRequest& request);

// The attempts of an MMC operation: up to `attempts` submissions through
// ExecSCSICommandWaitReady with a 250 ms pause after every bad one (the last included). An
// attempt is good when the command succeeded and, if given, `good` accepts the answer (if not:
// kBadAnswer). The attempts share one wait for a busy drive, BusyLimitMs of the request unless
// `busyLimitMs` is given: a time-out ends them at once, as does a request that reaches no device
// at all (kNoDevice). The result is that of the last attempt, with the notices of them all.
ScsiResult SubmitWithAttempts(const ScsiContext& scsi, ScsiRequest& request, int attempts,
                              const std::function<bool(const ScsiRequest&)>& good = nullptr,
                              std::optional<uint64_t> busyLimitMs = std::nullopt);

}  // namespace kl
