// Commands whose work goes on long after the drive has answered them: SYNCHRONIZE CACHE (the
// lead-out of a disc-at-once or session-at-once recording, the end of a track-at-once track)
// and CLOSE TRACK/SESSION (a session's lead-in and lead-out), minutes at low speeds. They go out
// with IMMED set, so that no transport time-out cuts the work short, and the drive is then asked
// with TEST UNIT READY until it has finished, the operation's time is up, or it reports a failure.
//
// One attempt: the command is submitted again only while the drive answers that it is still busy
// with what came before. Any other failure is the result — a unit attention too: after a reset
// what the drive held unwritten is gone, and a second SYNCHRONIZE CACHE would find nothing left
// to write and report success.
#pragma once

#include <cstdint>

#include "scsi/scsi_exec.h"

namespace kl {

// The time a long operation is given, the wait for the drive to take the command included.
inline constexpr uint32_t kLongOperationLimitMs = 3'600'000;
inline constexpr uint32_t kLongOperationPollMs = 100;

// Submits the command (its IMMED bit already set) and waits until the drive is ready again.
// Good when the command and the drive's last answer were; otherwise the failing answer (kFailed
// with its sense), or kTimedOut with the time-out notice and the drive's last busy answer.
ScsiResult SubmitLongOperation(const ScsiContext& scsi, ScsiRequest& request);

}  // namespace kl
