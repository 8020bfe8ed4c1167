// The disc ripper: one row of the disc into the BIN image, sector for sector as the drive reads
// them raw, and the row's track of the cue sheet into the shared copy state. For audio rows it
// can look through the Q sub-channel for where the next track's pregap starts and hand that
// INDEX 00 on to the next row's ripper.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/ripper_progress.h"
#include "explorer/ripper_reads.h"
#include "explorer/ripper_state.h"
#include "explorer/track_data.h"
#include "formats/cue_document.h"
#include "platform/ui_services.h"
#include "scsi/drive_data.h"
#include "scsi/scsi_exec.h"
#include "status/status_worker.h"

namespace kl {

struct DiscRipperArgs {
  TDriveData drive;
  bool diagnostic = false;
  bool qAnalysis = true;
  // The name the BIN goes by in messages, and the open file the row is appended to.
  std::string binFileName;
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

// The cue sheet's track of a row of that mode, without its indexes: data rows are copied whole,
// 2352 bytes a sector, and a row of no known mode keeps its own word ("UNKNOWN/2352").
CueTrack RowCueTrack(int32_t trackNumber, RowMode mode);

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
  // INDEX 02 and on of this track as Q shows them, after its INDEX 01 in the cue sheet.
  std::vector<CueIndex> laterIndexes_;
  int lastIndex_ = 1;
  std::optional<BlockRange> runOut_;
};

}  // namespace kl
