// What both rippers need of the drive's answers: which failed reads end a track, where the drive
// says a track's run-out blocks lie, and the Q data inside a block's raw P-W sub-channel.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "explorer/track_data.h"
#include "formats/modes.h"
#include "platform/ui_services.h"
#include "scsi/drive_pages.h"
#include "scsi/scsi_exec.h"
#include "scsi/sense_info.h"

namespace kl {

// One read request moves at most this many bytes: 27 raw sectors.
inline constexpr int kReadBufferBytes = 63504;
// A track-at-once track ends in two run-out blocks that no drive reads.
inline constexpr int32_t kRunOutBlocks = 2;

// Blocks from `first` up to, not including, `end`.
struct BlockRange {
  int64_t first = 0;
  int64_t end = 0;
  bool Contains(int64_t address) const { return address >= first && address < end; }
};

// 6/3B/0F, 5/63/00, 3/06/00: the end of the readable track, as the rippers have always known it.
bool IsEndOfTrackSense(const TSenseInfo& sense);
// 5/64/00, illegal mode for this track: a block of another kind than the one asked for.
bool IsModeMismatchSense(const TSenseInfo& sense);
// 5/21/00: an address on no recorded track, such as the gap between two sessions.
bool IsOutOfRangeSense(const TSenseInfo& sense);

// The run-out blocks of a track as READ TRACK INFORMATION shows them: the two blocks between its
// last recorded address and its end. Nothing for a track that has none (a pressed disc, disc-
// or session-at-once) or when the answer does not say, so that a failure there is a failure.
std::optional<BlockRange> RunOutBlocks(const TTrackInformation& info, int trackNumber);
// Asks the drive; the boxes its command owes the user go to `boxes`.
std::optional<BlockRange> ReadRunOutBlocks(const ScsiContext& scsi, UiServices& boxes, uint8_t haId,
                                           uint8_t target, int trackNumber);

// Whether a failed single-sector read at `address` is the end of the readable track rather than
// a damaged block, which is tried again and fails the copy: one of the three end-of-track
// senses; any answer inside the track's run-out blocks; and, once a block of the track was
// read, a block of another kind than the track's (the audio pause behind a data track) or an
// address the drive says is on no recorded track.
bool IsTrackEnd(const TSenseInfo& sense, int64_t address, const std::optional<BlockRange>& runOut,
                bool readSome);

// How often a single sector is asked for before its read counts as failed, as the track ripper
// tries it.
inline constexpr int kSectorReadAttempts = 10;

// READ CD of `count` whole sectors (2352 bytes, any sector type, no sub-channel) from `lba` into
// the start of `buffer`. A drive that answers good with another byte count than asked has not
// read them: that is a bad answer with no sense. The boxes the command owes the user go to
// `boxes`.
ScsiResult ReadRawSectors(const ScsiContext& scsi, UiServices& boxes, uint8_t haId, uint8_t target,
                          int64_t lba, int32_t count, std::span<uint8_t> buffer);
// One whole sector, asked for up to kSectorReadAttempts times; each failed try is told to
// `failedTry` (its number from 1 and its sense). The result is the last try's.
ScsiResult ReadRawSectorRetried(const ScsiContext& scsi, UiServices& boxes, uint8_t haId,
                                uint8_t target, int64_t lba, std::span<uint8_t> buffer,
                                const std::function<void(int, const TSenseInfo&)>& failedTry);

// The form READ CD reads a row's sectors in when they are read raw.
SectorMode RowReadMode(RowMode mode);

// "%.2d".
std::string TwoDigitText(int value);

}  // namespace kl
