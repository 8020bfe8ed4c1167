// What an emulated drive can be told to do wrong, or differently, so that every failure path of
// the program can be run, and the ways real drives differ from each other: through the API, or
// from a faults.txt in the disc folder (README.md lists its lines). Each difference defaults
// to what most drives do.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scsi/recording_method.h"
#include "scsi/sense_info.h"
#include "vdrive/disc_codes.h"

namespace kl::vdrive {

// A set of write types of the write parameters page, bit n for type n; types above 7 are in no
// set.
constexpr uint8_t WriteTypeBit(WriteType type) {
  const auto n = static_cast<unsigned>(type);
  return n < 8 ? static_cast<uint8_t>(1u << n) : uint8_t{0};
}
inline constexpr uint8_t kMethodTao = WriteTypeBit(WriteType::kTrackAtOnce);
inline constexpr uint8_t kMethodSao = WriteTypeBit(WriteType::kSessionAtOnce);
inline constexpr uint8_t kMethodRaw = WriteTypeBit(WriteType::kRaw);
inline constexpr uint8_t kAllMethods = kMethodTao | kMethodSao | kMethodRaw;

// Data block types of raw writing, bit n for type n: 1 with 16 bytes of P-Q, 3 with 96 of raw P-W.
inline constexpr uint8_t kRawTypePq = 1 << 1;
inline constexpr uint8_t kRawTypePw = 1 << 3;

struct WriteFault {
  int32_t lba = 0;  // a WRITE that includes this block fails, recording nothing
  TSenseInfo sense = kSenseWriteError;
};

// A block recorded with one byte of its user data changed while its WRITE succeeds: a marginal
// disc that only a read-back finds out.
struct CorruptBlock {
  int32_t lba = 0;
};

struct UnreadableRange {
  int32_t lba = 0;
  int32_t count = 1;
  TSenseInfo sense = kSenseUnrecoveredRead;
};

// A block that fails its first `times` reads and reads after that: a marginal sector that a
// retry recovers. The count goes down as it is read, until the faults are read again.
struct FlakyBlock {
  int32_t lba = 0;
  int32_t times = 1;
  TSenseInfo sense = kSenseUnrecoveredRead;
};

// A block whose READ or WRITE the drive carries out only after retries: the command does what it
// was asked and answers RECOVERED ERROR (sense key 1) all the same.
struct RecoveredBlock {
  int32_t lba = 0;
  TSenseInfo sense = kSenseRecoveredWithRetries;
};

// The recording command a fault comes with: WRITE, SYNCHRONIZE CACHE or CLOSE TRACK/SESSION.
enum class FaultPoint : uint8_t { kWrite, kSyncCache, kClose };

struct DriveFaults {
  // Commands that need the disc answer 2/04/01 BECOMING READY: the next `notReadyCommands` of
  // them, and all of them for `notReadyMs` after the faults take effect.
  int notReadyCommands = 0;
  int notReadyMs = 0;
  std::vector<WriteFault> writeErrors;
  std::vector<CorruptBlock> corrupt;
  std::vector<UnreadableRange> unreadable;
  std::vector<FlakyBlock> flaky;
  std::vector<RecoveredBlock> recovered;
  std::optional<TSenseInfo> modeSelectFailure;
  std::optional<TSenseInfo> cueSheetFailure;
  std::optional<TSenseInfo> syncCacheFailure;
  // The first SYNCHRONIZE CACHE fails so and drops the recording; the next finds nothing left to
  // write and succeeds, which a host that asks again takes for a good recording. Once, until the
  // faults are read again.
  std::optional<TSenseInfo> syncCacheFailureOnce;
  std::optional<TSenseInfo> closeTrackFailure;
  std::optional<TSenseInfo> closeSessionFailure;
  std::optional<TSenseInfo> setSpeedFailure;
  std::optional<TSenseInfo> trackInfoFailure;
  // SEND OPC INFORMATION fails with this (a drive without power calibration by command
  // answers 5/20/00).
  std::optional<TSenseInfo> opcFailure;
  // Write types MODE SELECT accepts; 0 makes a reader.
  uint8_t writeMethods = kAllMethods;
  // Raw data block types MODE SELECT accepts.
  uint8_t rawTypes = kRawTypePq | kRawTypePw;
  int bufferKiB = 2048;
  // The most bytes one command may move, as the kernel's queue limit (max_sectors_kb) sets it
  // for a real drive; 0: no limit. A larger transfer is refused before it reaches the drive.
  uint32_t maxTransferBytes = 0;

  // What a read answers where the readable part of a track ends: in the two run-out blocks of a
  // track-at-once track, in the link and run-in blocks at the start of the next one's pregap,
  // and past the last recorded block (between sessions, the lead-out, unrecorded space). Run-out,
  // link and run-in blocks hold no data a drive can decode, so most drives answer them with a
  // medium error, as they answer a damaged block.
  TSenseInfo runOutSense = kSenseLecUncorrectable;
  TSenseInfo linkSense = kSenseLecUncorrectable;
  TSenseInfo pastEndSense = kSenseLbaOutOfRange;

  // Raw disc-at-once: the drive writes the Q CRC itself, or records the host's bytes 10-11.
  bool rawPqCrcAsSent = false;
  // A track shorter than this is refused (0: no check): in session-at-once its cue sheet, in
  // track-at-once its closing; an INDEX 00 of no length is refused; a WRITE may run from blocks
  // of one size into another.
  int minTrackBlocks = 300;
  bool refuseEmptyPregap = false;
  bool writeAcrossBlockSizes = false;
  // Blocks past the ATIP's last possible lead-out start that the disc still takes, as many
  // real discs take a little more than they promise: a write may run up to there, and the
  // lead-out follows. Past it every WRITE fails, as on a disc that is full.
  int overburnBlocks = 0;
  // GET CONFIGURATION answers 5/20/00, as drives made before MMC-3 do.
  bool getConfigurationRefused = false;
  // WRITE(12) is an unknown command (5/20/00), as on many CD recorders, which write with
  // WRITE(10) only.
  bool write12Accepted = false;
  // Session-at-once on a blank disc: READ TRACK INFORMATION gives the invisible track's start as
  // -150, where the first WRITE goes, instead of 0, as some drives do after the cue sheet.
  bool saoTrackStartPregap = false;
  // MODE SENSE of default values (page control 10b) answers 5/24/00, as many drives do: only
  // the current values are served.
  bool modeSenseDefaultsRefused = false;
  // MODE SELECT without a disc is taken, where real drives answer 2/3A/00.
  bool modeSelectWithoutDisc = false;
  // The drive powers on with its tray open and no disc, as one the user has not yet fed; a
  // load (START STOP UNIT) takes the disc in.
  bool trayOpenAtStart = false;
  // Track-at-once in simulation: the next writable address moves on after each track, as if it
  // had been written, until the disc is loaded again or the session closed.
  bool testWriteAdvances = false;

  // SYNCHRONIZE CACHE and CLOSE TRACK/SESSION with IMMED answer at once; commands that need the
  // disc then answer 2/04/08 LONG WRITE IN PROGRESS: the next `immedBusyCommands` of them, and
  // all of them for `immedBusyMs`. A CLOSE without IMMED takes `closeMs` before it answers.
  int immedBusyCommands = 2;
  int immedBusyMs = 0;
  int closeMs = 0;
  // Every WRITE takes `writeMs` before it answers: a recorder as slow as a real one.
  int writeMs = 0;
  // Every `writeBusyEvery`-th WRITE finds the buffer full and answers 2/04/08 LONG WRITE IN
  // PROGRESS without taking anything; the same WRITE sent again is taken (0: never).
  int writeBusyEvery = 0;
  // The first WRITE that includes this block holds the drive until told to go on: the drive
  // makes the folder's `paused` file and answers once it is gone (kPauseFileName). A recording
  // then stands still at a known point while another program tries the drive.
  std::optional<int32_t> pauseWriteLba;
  // Every command is appended to the folder's commands.log, by whichever program sent it.
  bool commandLog = false;

  // A reset of the drive (a bus reset, a power dip): what it held unwritten is lost, the write
  // parameters page is back at its power-on values (Test Write and BUFE off), and the command
  // that meets it answers 6/29/00 unit attention. `resetOn`: the first command of that kind
  // meets it and is not carried out. `resetAfterTrack`: once the drive has ended that many
  // track-at-once tracks, the next READ DISC INFORMATION (the next track's first question)
  // meets it. Each comes once, until the faults are read again.
  std::optional<FaultPoint> resetOn;
  int resetAfterTrack = 0;
  // The first SYNCHRONIZE CACHE or CLOSE TRACK/SESSION answers good, IMMED or not, but what it
  // was to write is lost and the disc stays as it was: a lead-out that failed after the drive
  // had answered, which some drives tell nobody. Once, until the faults are read again.
  std::optional<FaultPoint> quietFailureOn;

  // Codes READ CD shows in the Q sub-channel of every disc, as a pressed disc carries them.
  DiscCodes codes;
  // READ CD returns the sub-channel of the block this many blocks on with the main data.
  int subchannelShift = 0;
  // The full TOC (READ TOC format 2) gives its times in BCD, as some older drives do.
  bool fullTocBcd = false;

  // Blocks whose slots the sector store cannot give back, as a failing disk under the folder
  // would: every read the drive makes of them fails. Set through the API only; a faults file
  // has no line for it.
  std::vector<int32_t> storeReadErrors;
};

// The lines of a faults file; returns true with error set when a line is not understood.
[[nodiscard]] bool ParseDriveFaults(std::string_view text, DriveFaults& faults, std::string& error);

}  // namespace kl::vdrive
