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
  return sense.SenseKey == 0x5 && (sense.ASC == 0x64 || sense.ASC == 0x63) && sense.ASCQ == 0x00;
}

bool IsPastRecordedSense(const TSenseInfo& sense) {
  return sense.SenseKey == 0x5 && (sense.ASC == 0x64 || sense.ASC == 0x21) && sense.ASCQ == 0x00;
}

std::optional<int64_t> RecordedTrackEnd(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                                        int trackNumber) {
  if (trackNumber < 1 || trackNumber > 99) return std::nullopt;
  TTrackInformation info;
  if (ReadTrackInformation(scsi, haId, target, static_cast<uint32_t>(trackNumber), info)) {
    return std::nullopt;
  }
  if (info.ReturnedLength < 28 || info.TrackNumber != trackNumber || info.TrackSize == 0) {
    return std::nullopt;
  }
  return static_cast<int64_t>(static_cast<int32_t>(info.TrackStart)) +
         static_cast<int64_t>(info.TrackSize) - kRunOutBlocks;
}

bool IsTrackEnd(const TSenseInfo& sense, int64_t address, std::optional<int64_t> recordedEnd,
                bool readSome) {
  if (IsEndOfTrackSense(sense)) return true;
  if (recordedEnd) return address >= *recordedEnd;
  return readSome && IsPastRecordedSense(sense);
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
