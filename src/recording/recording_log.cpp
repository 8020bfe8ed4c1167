#include "recording/recording_log.h"

#include "scsi/sense_texts.h"

namespace kl {

void RecordingLog::WriteFailure(std::string_view firstLine, const TSenseInfo& sense) const {
  (*this)(firstLine);
  (*this)(SenseHexText(sense));
  (*this)(SenseDescription(sense));
}

}  // namespace kl
