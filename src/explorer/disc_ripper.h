// The disc ripper: one row of the disc into the BIN image, sector for sector as the drive reads
// them raw, and the row's lines into the cue sheet. For audio rows it can look through the Q
// sub-channel for where the next track's pregap starts and hand that INDEX 00 line on to the
// next row's ripper.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "explorer/ripper_progress.h"
#include "explorer/ripper_reads.h"
#include "explorer/ripper_state.h"
#include "explorer/track_data.h"
#include "platform/ui_services.h"
#include "scsi/drive_data.h"
#include "scsi/scsi_exec.h"
#include "status/status_worker.h"

namespace kl {

struct DiscRipperArgs {
  TDriveData drive;
  bool diagnostic = false;
  bool qAnalysis = true;
  // The names the files go by in messages, and the open files the row is appended to.
  std::string cueFileName;
  std::string binFileName;
  int cueFd = -1;
  int binFd = -1;
  int32_t totalSectors = 0;
  int32_t sectorsDone = 0;
  int32_t trackNumber = 0;
  TTrackData track;
  // Where the BIN starts: every cue time is counted from it.
  int32_t discStart = 0;
  // Blocks before the row's start that belong to it as its INDEX 00: the audio hidden before
  // track 1's INDEX 01, from LBA 0 on.
  int32_t hiddenSectors = 0;
};

// "  TRACK 01 MODE1/2352", "  TRACK 02 AUDIO".
std::string CueTrackLine(int32_t trackNumber, std::string_view mode);
// "    INDEX 0n mm:ss:ff".
std::string CueIndexLine(int index, int32_t address);

class DiscRipper : public StatusWorker {
 public:
  DiscRipper(UiThread& ui, TStatusPage& status, UiServices& services, ScsiContext scsi,
             TRipperState& state, DiscRipperArgs args);
  ~DiscRipper() override;

 protected:
  void Execute() override;

 private:
  // Returns true when the request failed.
  [[nodiscard]] bool ReadRequest(int32_t requestAddress, int32_t requestSize, int32_t& obtained);
  void AnalyseQ(int32_t requestAddress, int32_t sectors);
  void ShowProgress();
  void LogDiagnostic(const std::string& line);

  TStatusPage& status_;
  UiServices& services_;
  ScsiContext scsi_;
  TRipperState& state_;
  DiscRipperArgs args_;  // the row widened by a hidden INDEX 00 as the copy starts
  RipperProgress progress_;
  bool qMode_ = false;
  int bytesPerRead_ = 0;
  int32_t chunkSectors_ = 0;
  std::vector<uint8_t> bufferA_;
  std::vector<uint8_t> bufferB_;
  int32_t address_ = 0;
  int32_t trackCounter_ = 0;
  int32_t overall_ = 0;
  bool endOfTrack_ = false;
  bool analysed_ = false;
  uint8_t referenceTrack_ = 0;
  bool pregapFound_ = false;
  // INDEX 02 and on of this track as Q shows them, the cue sheet's lines after its INDEX 01.
  std::vector<std::string> laterIndexes_;
  int lastIndex_ = 1;
  std::optional<BlockRange> runOut_;
};

}  // namespace kl
