// What an emulated drive can be told to do wrong, or differently, so that every failure path of
// the program can be run: through the API, or from a faults.txt in the disc folder
// (README.md lists its lines).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scsi/sense_info.h"

namespace kl::vdrive {

// Write methods by the write type of the write parameters page.
inline constexpr uint8_t kMethodTao = 1;
inline constexpr uint8_t kMethodSao = 2;
inline constexpr uint8_t kMethodRaw = 4;
inline constexpr uint8_t kAllMethods = kMethodTao | kMethodSao | kMethodRaw;

struct WriteFault {
  int32_t lba = 0;  // a WRITE that includes this block fails, recording nothing
  TSenseInfo sense = kSenseWriteError;
};

struct UnreadableRange {
  int32_t lba = 0;
  int32_t count = 1;
  TSenseInfo sense = kSenseUnrecoveredRead;
};

struct DriveFaults {
  // Commands that need the disc answer 2/04/01 BECOMING READY: the next `notReadyCommands` of
  // them, and all of them for `notReadyMs` after the faults take effect.
  int notReadyCommands = 0;
  int notReadyMs = 0;
  std::vector<WriteFault> writeErrors;
  std::vector<UnreadableRange> unreadable;
  std::optional<TSenseInfo> modeSelectFailure;
  std::optional<TSenseInfo> cueSheetFailure;
  std::optional<TSenseInfo> syncCacheFailure;
  std::optional<TSenseInfo> closeFailure;
  // Write types MODE SELECT accepts; 0 makes a reader.
  uint8_t writeMethods = kAllMethods;
  int bufferKiB = 2048;
  // What a read answers where the readable part of a track ends — past the last recorded block,
  // between sessions, in the run-out and link blocks of track-at-once tracks — instead of the
  // drive's own 5/21/00 (3/11/05 for run-out and link blocks).
  std::optional<TSenseInfo> endOfTrack;
  // Cue sheets with a track shorter than this are refused (0: no check).
  int minTrackBlocks = 300;
  // Blocks whose slots the sector store cannot give back, as a failing disk under the folder
  // would: every read the drive makes of them fails. Set through the API only; a faults file
  // has no line for it.
  std::vector<int32_t> storeReadErrors;
};

// The lines of a faults file; returns true with error set when a line is not understood.
bool ParseDriveFaults(std::string_view text, DriveFaults& faults, std::string& error);

}  // namespace kl::vdrive
