// What both rippers need of the drive's answers: the senses that end a track, where the drive
// says a track's recorded blocks end, and the Q data inside a block's raw P-W sub-channel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "explorer/track_data.h"
#include "formats/modes.h"
#include "scsi/scsi_exec.h"
#include "scsi/sense_info.h"

namespace kl {

// One read request moves at most this many bytes: 27 raw sectors.
inline constexpr int kReadBufferBytes = 63504;
// A track-at-once track ends in two run-out blocks that no drive reads.
inline constexpr int32_t kRunOutBlocks = 2;

// 6/3B/0F, 5/63/00, 3/06/00: the end of the readable track, as the rippers have always known it.
bool IsEndOfTrackSense(const TSenseInfo& sense);
// 5/64/00 (illegal mode for this track) or 5/63/00: a block of another kind than asked for.
bool IsModeMismatchSense(const TSenseInfo& sense);
// 5/64/00 or 5/21/00: a drive refusing a block that is no part of a recorded track.
bool IsPastRecordedSense(const TSenseInfo& sense);

// The first address past a track's recorded blocks as READ TRACK INFORMATION tells it (its
// start and size, less the two run-out blocks of a track-at-once track, which no drive reads);
// nothing when the drive does not tell it for this track.
std::optional<int64_t> RecordedTrackEnd(const ScsiContext& scsi, uint8_t haId, uint8_t target,
                                        int trackNumber);

// Whether a failed single-sector read at `address` is the end of the readable track rather
// than a damaged block: one of the three end-of-track senses anywhere; past the recorded end
// READ TRACK INFORMATION gave (run-out, link and run-in blocks, the gap to the next session),
// whatever the sense; without that answer, a refusal of a block past a recorded track once a
// block of the track was read.
bool IsTrackEnd(const TSenseInfo& sense, int64_t address, std::optional<int64_t> recordedEnd,
                bool readSome);

// The form READ CD reads a row's sectors in when they are read raw.
SectorMode RowReadMode(std::string_view mode);

// "%.2d".
std::string TwoDigitText(int value);
// "mm:ss:ff" of an address, no 150-block offset (cue sheet times).
std::string CueTimeText(int32_t address);

}  // namespace kl
