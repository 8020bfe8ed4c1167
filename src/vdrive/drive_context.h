// What the parts of the emulated drive share: the disc in the tray, the faults in force, the
// write parameters the host set and the drive's readiness. The tray, the mode pages, the
// recorders and the reader each keep a reference to it; the drive's lock guards it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "vdrive/disc_folder.h"
#include "vdrive/disc_state.h"
#include "vdrive/drive_faults.h"
#include "vdrive/outcome.h"
#include "vdrive/readiness.h"
#include "vdrive/write_parameters.h"

namespace kl::vdrive {

struct DriveContext {
  explicit DriveContext(std::filesystem::path folderDir) : dir(std::move(folderDir)) {}

  const std::filesystem::path dir;
  // The disc while the tray holds it and the folder is this drive's; null otherwise.
  std::unique_ptr<DiscFolder> folder;
  DriveFaults faults;
  WriteParameters write;
  Readiness readiness;

  // Only while a disc is in.
  const DiscState& Disc() const { return folder->State(); }

  // The first block the disc cannot take: its ATIP lead-out, and the blocks past it that the
  // faults let it overburn.
  int32_t WritableEnd() const { return Disc().atipLeadOut + faults.overburnBlocks; }

  // A reset the faults have armed for the next READ DISC INFORMATION.
  bool resetArmed = false;

  void ApplyFaults(const DriveFaults& newFaults);
  void StartBusy(TSenseInfo busy) { readiness.StartBusy(faults, busy); }
  // A track-at-once track has been ended: the faults may arm a reset for what follows.
  void TrackEnded();

  // count slots from lba out of the store, as every read of the drive takes them. True when
  // the store cannot give them back.
  [[nodiscard]] bool ReadStoredSlots(int32_t lba, uint8_t* slots, int32_t count) const;
  // count slots into the store from lba on; they count once a description names them. True
  // when the store fails.
  [[nodiscard]] bool StoreSlots(int32_t lba, const std::vector<uint8_t>& slots, int32_t count);
  // The disc description replaced by state; 3/0C/00 when the folder cannot take it.
  Outcome Commit(const DiscState& state);
  // A recording that failed where the disc cannot be saved: no tracks, no further writing.
  // Answers with sense.
  Outcome Spoil(TSenseInfo sense);
  // The write-error fault of a WRITE of count blocks from lba, if the faults name one.
  std::optional<Outcome> WriteFaultIn(int32_t lba, uint32_t count) const;
};

}  // namespace kl::vdrive
