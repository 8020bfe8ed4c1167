// The track ripper: one row of the disc into a file of its own — a data track as ".iso" of 2048,
// 2336 or 2352 bytes per sector, an audio track as ".wav" or ".pcm".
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
#include "formats/modes.h"
#include "platform/ui_services.h"
#include "scsi/drive_data.h"
#include "scsi/scsi_exec.h"
#include "status/status_worker.h"

namespace kl {

struct TrackRipperOptions {
  bool mode2Cooked = false;  // "Mode2" as 2336 bytes per sector, else 2352
  bool mode1Cooked = true;   // "Mode1" as 2048 bytes per sector, else 2352
  bool wav = true;           // audio as ".wav", else ".pcm"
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
int TrackCopySectorSize(std::string_view mode, const TrackRipperOptions& options);
// "FOLDER/BASE T01 Audio 2352.wav".
std::string TrackOutputName(const std::string& fileName, int32_t trackNumber, std::string_view mode,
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
  bool AppendSectors(int fd, const uint8_t* data, int32_t count);

  TStatusPage& status_;
  UiServices& services_;
  ScsiContext scsi_;
  TRipperState& state_;
  const TrackRipperArgs args_;
  RipperProgress progress_;
  int bytesPerSector_ = 0;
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
  std::optional<BlockRange> runOut_;
};

}  // namespace kl
