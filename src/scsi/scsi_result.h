// What an operation on a drive reports: how it ended, the drive's sense, how many bytes came
// back, and the boxes the user is owed. The SCSI layer shows nothing itself; whoever called it
// shows those boxes (NoticeBoxes) and then acts on the outcome.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui_services.h"
#include "scsi/sense_info.h"

namespace kl {

enum class ScsiOutcome : uint8_t {
  kGood,
  // The drive refused or failed the command, or the system could not deliver it: `sense` (or
  // its SystemError) says why.
  kFailed,
  // The drive stayed busy through every wait; `sense` is its last answer.
  kTimedOut,
  // Nothing answers at the address.
  kNoDevice,
  // The request cannot be expressed (a count or a length out of range, no page to send):
  // nothing went to the drive.
  kNotSent,
  // The drive said good, but its answer is not one the operation can use.
  kBadAnswer,
};

// A box the SCSI layer owes the user, named here and worded in scsi_texts.h.
enum class ScsiNotice : uint8_t {
  kTimedOut,                // the drive stayed busy through every wait
  kIllegalStartStop,        // StartStopUnit was handed an action it does not know
  kModeSenseBufferOver255,  // MODE SENSE asked for more than 255 bytes
  kLegacyTocFormat,         // a legacy drive has no PMA or ATIP: the plain TOC was read
  // The drive carried the command out after retries or correction (sense key 1): a line for
  // the log, which the result's sense completes, never a box.
  kRecoveredError,
};

struct [[nodiscard]] ScsiResult {
  ScsiOutcome outcome = ScsiOutcome::kGood;
  TSenseInfo sense;
  // Bytes the drive returned for a good command; 0 otherwise.
  uint32_t transferred = 0;
  // In the order they arose; most results carry none.
  std::vector<ScsiNotice> notices;

  bool ok() const { return outcome == ScsiOutcome::kGood; }
  bool failed() const { return !ok(); }
  bool timedOut() const { return outcome == ScsiOutcome::kTimedOut; }
};

// The box of one notice, as the program has always shown it.
BoxNotice NoticeBox(ScsiNotice notice);
// The boxes `result` owes the user, in order, for its caller to show before acting on it; the
// log lines are not among them.
std::vector<BoxNotice> NoticeBoxes(const ScsiResult& result);
// The lines `result` owes the log of the operation (a recovered error, with its sense), for a
// caller that keeps one.
std::vector<std::string> NoticeLogLines(const ScsiResult& result);

}  // namespace kl
