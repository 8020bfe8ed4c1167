// The single request path to a drive. Every MMC operation builds a fresh ScsiRequest, hands it
// to ExecSCSICommandWaitReady (which holds it back while the drive is busy) and learns the
// outcome as a failure flag plus the sense key, ASC and ASCQ.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/ui_services.h"
#include "scsi/scsi_transport.h"
#include "scsi/sense_info.h"

namespace kl {

// What every operation of the device layer needs besides its own arguments: the transport
// that reaches the drives, the clock it waits with and the boxes it may show. A small value of
// references; the objects behind it outlive every operation (they belong to the DeviceLayer or
// to a test).
struct ScsiContext {
  ScsiTransport& transport;
  Clock& clock;
  UiServices& ui;
};

inline constexpr int kMaxBusyWaits = 3000;
inline constexpr uint32_t kBusyWaitMs = 100;
inline constexpr uint32_t kAttemptPauseMs = 250;

// Submits the request once. Returns true when it failed, with the sense of the answer.
bool ExecSCSICommand(const ScsiContext& scsi, ScsiRequest& request, TSenseInfo& sense);

// Submits the request again every 100 ms while the drive answers that it is not ready yet
// (2/04/xx, but not 2/04/02 and 2/04/03, which never clear by waiting) or needs more time
// (6/2E/xx); after 3000 such waits it shows "Operation has timed out" and returns that last
// failure. A unit attention (6/28/xx, 6/29/xx) is answered by submitting the request once more
// at once, except for WRITE(10) and WRITE(12).
bool ExecSCSICommandWaitReady(const ScsiContext& scsi, ScsiRequest& request, TSenseInfo& sense);

// The attempts of an MMC operation: up to `attempts` submissions through
// ExecSCSICommandWaitReady with a 250 ms pause after every bad one (the last included). An
// attempt is good when the command succeeded and, if given, `good` accepts the answer.
// Returns true when the last attempt was bad; `sense` is that of the last attempt. A request
// that reaches no device at all (kSrbStatusNoDevice) ends the attempts at once, without pause.
bool SubmitWithAttempts(const ScsiContext& scsi, ScsiRequest& request, int attempts,
                        TSenseInfo& sense,
                        const std::function<bool(const ScsiRequest&)>& good = nullptr);

}  // namespace kl
