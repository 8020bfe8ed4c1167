// An emulated CD-R recorder (and, with a pressed disc in it, a reader) whose disc lives in a
// folder. It answers the MMC commands of the program as a real drive does — identity and mode
// pages, disc, track and TOC information, READ CD, recording in track-at-once,
// session-at-once and raw disc-at-once — checks what it is sent and refuses with real sense
// data, and can be told to fail (drive_faults.h).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "scsi/scsi_transport.h"
#include "vdrive/disc_state.h"
#include "vdrive/drive_faults.h"

namespace kl::vdrive {

class DriveCore;

class EmulatedDrive {
 public:
  // Loads the disc of dir; a missing (or empty) dir first gets a blank 80-minute CD-R. A
  // faults file in the folder takes effect. Returns null with error set when the folder
  // cannot be used (held by another drive, damaged description, bad faults file).
  static std::unique_ptr<EmulatedDrive> Open(const std::filesystem::path& dir, std::string& error);
  ~EmulatedDrive();
  EmulatedDrive(const EmulatedDrive&) = delete;
  EmulatedDrive& operator=(const EmulatedDrive&) = delete;

  // Answers one request addressed to this drive (adapter and target already matched).
  // Requests may come from several threads; they are answered one at a time.
  void Execute(ScsiRequest& request);
  // Takes the drive for one program's burn or copy (folder_claim.h); null with `failure` set
  // while another holds it.
  std::unique_ptr<ScsiClaim> Claim(std::string& failure);

  // Replaces the faults in force (those of the faults file, or none).
  void SetFaults(const DriveFaults& faults);
  DriveFaults Faults() const;
  // The most bytes one command may move (0: no limit), as the faults set it.
  uint32_t MaxTransferLength() const;
  // The disc as the drive holds it now; nothing while the tray is open or empty.
  std::optional<DiscState> Disc() const;

 private:
  explicit EmulatedDrive(std::unique_ptr<DriveCore> core);
  std::unique_ptr<DriveCore> core_;
};

}  // namespace kl::vdrive
