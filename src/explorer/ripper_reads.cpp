/*
 * Judges what a drive's answers mean for a track copy and wraps the raw sector read.
 * ReadRunOutBlocks fetches a track's information and RunOutBlocks checks it before naming a range;
 * a caller keeps that range and hands it to IsTrackEnd with the sense of each failed read.
 * ReadRawSectorRetried repeats ReadRawSectors for one sector and leaves the meaning of a failure
 * to its caller. No state is kept between calls.
 */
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
  // The start is taken as signed, so 0xFFFFFFFF counts as -1, and the sum is made in 64 bits so
  // that it cannot overflow. A track from 0 of 1000 blocks, last recorded at 997, gives the range
  // 998 up to 1000.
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
  // Shown before the failure check, so that a failed command's boxes reach the user too.
  boxes.Show(NoticeBoxes(asked));
  if (asked.failed()) return std::nullopt;
  return RunOutBlocks(info, trackNumber);
}

bool IsTrackEnd(const TSenseInfo& sense, int64_t address, const std::optional<BlockRange>& runOut,
                bool readSome) {
  if (IsEndOfTrackSense(sense)) return true;
  if (runOut && runOut->Contains(address)) return true;
  // At a track's first block these two senses count as a failure: with nothing read yet, they
  // cannot show that its data has ended.
  return readSome && (IsModeMismatchSense(sense) || IsOutOfRangeSense(sense));
}

ScsiResult ReadRawSectors(const ScsiContext& scsi, UiServices& boxes, uint8_t haId, uint8_t target,
                          int64_t lba, int32_t count, std::span<uint8_t> buffer) {
  const size_t bytes = static_cast<size_t>(count) * kRawSectorSize;
  // The upper limit keeps the uint16_t cast below from cutting the count. A negative count makes
  // `bytes` meaningless, but the first test already refuses it.
  if (count < 1 || count > 0xFFFF || bytes > buffer.size()) {
    ScsiResult notSent;
    notSent.outcome = ScsiOutcome::kNotSent;
    return notSent;
  }
  ScsiResult read =
      ReadCD(scsi, haId, target, SectorMode::kUnknown, true, false, static_cast<uint32_t>(lba),
             static_cast<uint16_t>(count), buffer.first(bytes));
  boxes.Show(NoticeBoxes(read));
  if (read.ok() && read.transferred != bytes) {
    read.outcome = ScsiOutcome::kBadAnswer;
    read.sense = {};
    read.notices.clear();  // shown above
  }
  return read;
}

ScsiResult ReadRawSectorRetried(const ScsiContext& scsi, UiServices& boxes, uint8_t haId,
                                uint8_t target, int64_t lba, std::span<uint8_t> buffer,
                                const std::function<void(int, const TSenseInfo&)>& failedTry) {
  ScsiResult read;
  // The first good try ends the loop. A failed tenth try is still reported to `failedTry`, which
  // may be empty.
  for (int attempt = 1; attempt <= kSectorReadAttempts; ++attempt) {
    read = ReadRawSectors(scsi, boxes, haId, target, lba, 1, buffer);
    if (read.ok()) return read;
    if (failedTry) failedTry(attempt, read.sense);
  }
  return read;
}

SectorMode RowReadMode(RowMode mode) {
  switch (mode) {
    case RowMode::kAudio:
      return SectorMode::kAudio;
    case RowMode::kMode1:
      return SectorMode::kMode1;
    case RowMode::kMode2:
      return SectorMode::kMode2;
    // Rows with no known sector form are read without naming an expected type.
    default:
      return SectorMode::kUnknown;
  }
}

std::string TwoDigitText(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d", value);
  return text;
}

}  // namespace kl
