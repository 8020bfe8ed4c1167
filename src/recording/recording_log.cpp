/*
 * Posts a failure as separate lines through operator(), so each carries the prefix; the reset line
 * is conditional.
 */
#include "recording/recording_log.h"

#include "recording/recording_texts.h"
#include "scsi/sense_texts.h"

namespace kl {

void RecordingLog::WriteFailure(std::string_view firstLine, const TSenseInfo& sense) const {
  (*this)(firstLine);
  (*this)(SenseHexText(sense));
  (*this)(SenseDescription(sense));
  if (IsResetAttention(sense)) (*this)(kLogDriveReset);
}

}  // namespace kl
