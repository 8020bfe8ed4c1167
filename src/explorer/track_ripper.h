// The track ripper: one row of the disc into a file of its own — a data track as ".iso" of 2048
// bytes of user data a sector (Mode 1, or the Form 1 data of Mode 2), or as ".bin" of 2336 or
// 2352 bytes per sector; an audio track as ".wav" or ".pcm".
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
#include "formats/mode2_files.h"
#include "formats/modes.h"
#include "platform/ui_services.h"
#include "scsi/drive_data.h"
#include "scsi/scsi_exec.h"
#include "status/status_worker.h"

namespace kl {

struct TrackRipperOptions {
  // "Mode2" as its Form 1 user data (an ISO; a track with Form 2 sectors is refused), from the
  // subheader on, or raw.
  Mode2FileForm mode2 = Mode2FileForm::kRaw;
  bool mode1Cooked = true;  // "Mode1" as 2048 bytes per sector, else 2352
  bool wav = true;          // audio as ".wav", else ".pcm"
};

struct TrackRipperArgs {
  TDriveData drive;
  TrackRipperOptions options;
  std::string fileName;  // only its folder and the part of its file name before the first "."
  int32_t totalSectors = 0;
  int32_t sectorsDone = 0;
  int32_t trackNumber = 0;
  TTrackData track;
};

// Bytes per sector a row is copied with under the options.
int TrackCopySectorSize(RowMode mode, const TrackRipperOptions& options);
// Bytes per sector a row is read in to be copied with `fileBps`: Mode 2's Form 1 data comes
// from the sectors read from their subheader on, whatever their form, so that a Form 2 sector
// shows itself instead of failing like the end of the track.
int TrackReadSectorSize(RowMode mode, int fileBps);
// "FOLDER/BASE T01 Audio 2352.wav"; data tracks are ".iso" at 2048 bytes per sector, else ".bin".
std::string TrackOutputName(const std::string& fileName, int32_t trackNumber, RowMode mode,
                            int bytesPerSector, const TrackRipperOptions& options);
// The part of a file name before its first "." (the whole name when it has none), in its folder.
std::string NameBeforeFirstDot(const std::string& fileName);

class TrackRipper : public StatusWorker {
 public:
  TrackRipper(UiThread& ui, TStatusPage& status, UiServices& services, ScsiContext scsi,
              TRipperState& state, TrackRipperArgs args);
  ~TrackRipper() override;

 protected:
  void Execute() override;

 private:
  enum class Recovery { kRecovered, kEndOfTrack, kFailed };
  Recovery RecoverRequest(int32_t requestSize, int fd, bool& writeFailed);
  // Into the start of the buffer.
  bool ReadSectors(int32_t address, int32_t count, TSenseInfo& sense, uint32_t& transferred);
  void ShowProgress();
  // The sectors read, as the file takes them (Mode 2 cut to its Form 1 data).
  bool AppendSectors(int fd, uint8_t* data, int32_t count);

  TStatusPage& status_;
  UiServices& services_;
  ScsiContext scsi_;
  TRipperState& state_;
  const TrackRipperArgs args_;
  RipperProgress progress_;
  int bytesPerSector_ = 0;  // of the file
  int readBps_ = 0;         // of the sectors READ CD hands over
  SectorMode readMode_ = SectorMode::kUnknown;
  bool raw_ = false;
  bool checkType_ = false;
  // A data track read as its own kind: it ends where blocks of another kind begin.
  bool dataTrack_ = false;
  std::vector<uint8_t> buffer_;
  int32_t address_ = 0;
  int32_t trackCounter_ = 0;
  int32_t overall_ = 0;
  int64_t bytesWritten_ = 0;
  int64_t form2Sectors_ = 0;
  std::optional<BlockRange> runOut_;
};

}  // namespace kl
