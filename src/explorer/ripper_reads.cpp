#include "explorer/ripper_reads.h"

#include <cstdio>

#include "explorer/explorer_texts.h"
#include "formats/calculations.h"
#include "scsi/mmc_commands.h"

namespace kl {

bool IsEndOfTrackSense(const TSenseInfo& sense) {
  return (sense.SenseKey == 0x6 && sense.ASC == 0x3B && sense.ASCQ == 0x0F) ||
         (sense.SenseKey == 0x5 && sense.ASC == 0x63 && sense.ASCQ == 0x00) ||
         (sense.SenseKey == 0x3 && sense.ASC == 0x06 && sense.ASCQ == 0x00);
}

bool IsModeMismatchSense(const TSenseInfo& sense) {
  return sense == kSenseIllegalModeForTrack;
}

bool IsOutOfRangeSense(const TSenseInfo& sense) {
  return sense == kSenseLbaOutOfRange;
}

std::optional<BlockRange> RunOutBlocks(const TTrackInformation& info, int trackNumber) {
  constexpr uint16_t kLastRecordedEnd = 32;
  if (info.ReturnedLength < kLastRecordedEnd || info.TrackNumber != trackNumber ||
      !info.LastRecordedValid || info.TrackSize == 0) {
    return std::nullopt;
  }
  const int64_t end = static_cast<int64_t>(static_cast<int32_t>(info.TrackStart)) + info.TrackSize;
  const int64_t afterRecorded = static_cast<int64_t>(static_cast<int32_t>(info.LastRecorded)) + 1;
  // Only the two blocks a track-at-once recording ends in; an answer that leaves any other
  // number of blocks unrecorded tells nothing the rippers could rely on.
  if (end - afterRecorded != kRunOutBlocks) return std::nullopt;
  return BlockRange{afterRecorded, end};
}

std::optional<BlockRange> ReadRunOutBlocks(const ScsiContext& scsi, UiServices& boxes, uint8_t haId,
                                           uint8_t target, int trackNumber) {
  if (trackNumber < 1 || trackNumber > 99) return std::nullopt;
  TTrackInformation info;
  const ScsiResult asked =
      ReadTrackInformation(scsi, haId, target, static_cast<uint32_t>(trackNumber), info);
  boxes.Show(NoticeBoxes(asked));
  if (asked.failed()) return std::nullopt;
  return RunOutBlocks(info, trackNumber);
}

bool IsTrackEnd(const TSenseInfo& sense, int64_t address, const std::optional<BlockRange>& runOut,
                bool readSome) {
  if (IsEndOfTrackSense(sense)) return true;
  if (runOut && runOut->Contains(address)) return true;
  return readSome && (IsModeMismatchSense(sense) || IsOutOfRangeSense(sense));
}

SectorMode RowReadMode(std::string_view mode) {
  if (mode == kRowAudio) return SectorMode::kAudio;
  if (mode == kRowMode1) return SectorMode::kMode1;
  if (mode == kRowMode2) return SectorMode::kMode2;
  return SectorMode::kUnknown;
}

std::string TwoDigitText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d", value);
  return text;
}

std::string CueTimeText(int32_t address) {
  const Msf msf = FramesToMsf(address);
  return TwoDigitText(msf.m) + ":" + TwoDigitText(msf.s) + ":" + TwoDigitText(msf.f);
}

}  // namespace kl
