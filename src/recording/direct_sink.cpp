/*
 * Writes each packet before returning and counts its sectors only after success, so a failure sets
 * the error flag and leaves written_ and the progress as they were.
 */
#include "recording/direct_sink.h"

namespace kl {

SinkResult DirectSink::Put(std::unique_ptr<TPacket> packet, int64_t partDone, int64_t partLength) {
  TSenseInfo sense{};
  if (writer_.Write(*packet, totals_.before + written_, 0, log_, sense)) {
    status_.SetError();
    log_.WriteFailure(writer_.FailureLine(*packet), sense);
    return SinkResult::kFailed;
  }
  written_ += packet->SectorCount;
  const int64_t total = totals_.before + written_;
  status_.ProgressSectors = static_cast<int32_t>(total);
  status_.ShowProgress(partDone, partLength, total, totals_.expected, title_);
  return SinkResult::kTaken;
}

}  // namespace kl
