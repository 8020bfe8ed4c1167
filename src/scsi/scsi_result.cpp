/*
 * Sorts the notices of a ScsiResult into boxes for the user and lines for the log. kRecoveredError
 * goes to the log alone and the other notices become boxes, so a caller that wants both must call
 * both functions. For example, the notices kRecoveredError and kTimedOut give one line and one
 * box.
 */
#include "scsi/scsi_result.h"

#include <string>

#include "scsi/scsi_texts.h"
#include "scsi/sense_texts.h"

namespace kl {

BoxNotice NoticeBox(ScsiNotice notice) {
  switch (notice) {
    case ScsiNotice::kTimedOut:
      return {BoxKind::kError, std::string(kOperationTimedOutText)};
    case ScsiNotice::kIllegalStartStop:
      return {BoxKind::kError, std::string(kIllegalStartStopText)};
    case ScsiNotice::kModeSenseBufferOver255:
      return {BoxKind::kError, std::string(kModeSenseBufferWarningText)};
    case ScsiNotice::kLegacyTocFormat:
      return {BoxKind::kPlain, std::string(kLegacyReadTocText)};
    case ScsiNotice::kRecoveredError:
      return {BoxKind::kInformation, std::string(kRecoveredErrorText)};
  }
  // With no default label above, a compiler can warn of an enumerator without a case; only a value
  // outside the enum gets here.
  return {BoxKind::kError, std::string(kOperationTimedOutText)};
}

std::vector<BoxNotice> NoticeBoxes(const ScsiResult& result) {
  std::vector<BoxNotice> boxes;
  // An upper bound, as recovered errors are skipped below.
  boxes.reserve(result.notices.size());
  for (const ScsiNotice notice : result.notices) {
    if (notice != ScsiNotice::kRecoveredError) boxes.push_back(NoticeBox(notice));
  }
  return boxes;
}

std::vector<std::string> NoticeLogLines(const ScsiResult& result) {
  std::vector<std::string> lines;
  for (const ScsiNotice notice : result.notices) {
    if (notice != ScsiNotice::kRecoveredError) continue;
    lines.push_back(std::string(kRecoveredErrorText) + ": " + SenseHexText(result.sense) + " " +
                    std::string(SenseDescription(result.sense)));
  }
  return lines;
}

}  // namespace kl
