// The disc of a virtual drive as a user handles it: a blank CD-R put in, an image pressed in,
// the disc exported as BIN/CUE, and what is in the drive described. The command line's vdisc
// commands and the desktop program's Virtual Disc window are two faces of this one model.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "scsi/scsi_exec.h"

namespace kl {

class UiServices;

// The drive of this program that holds the folder, when one does: it keeps the folder while
// its tray is closed, so the tray is opened for a change and closed again after it.
struct DriveTray {
  ScsiContext scsi;
  uint8_t haId = 0;
  uint8_t target = 0;
};

// How one operation ended: the line that tells what was done, or why nothing was.
struct [[nodiscard]] VirtualDiscOutcome {
  bool failed = false;
  std::string text;
};

class VirtualDisc {
 public:
  explicit VirtualDisc(std::filesystem::path dir, std::optional<DriveTray> tray = {});

  const std::filesystem::path& Dir() const { return dir_; }

  // A blank CD-R of 74 or 80 minutes.
  VirtualDiscOutcome Blank(int minutes);
  // A pressed disc from a .cue sheet (with its BINARY files; missing files are asked for
  // through ui) or an .iso image.
  VirtualDiscOutcome Insert(const std::filesystem::path& image, UiServices& ui);
  // The disc's program area as BIN/CUE with its raw sub-channel beside them.
  VirtualDiscOutcome Export(const std::filesystem::path& cue);
  // What is in the drive, one line a fact (kind of disc, sessions, tracks, size).
  std::string Contents() const;

 private:
  // Runs `change` with the tray open (when a drive holds the folder), closing it again after.
  template <typename Change>
  VirtualDiscOutcome WithTrayOpen(Change change);

  std::filesystem::path dir_;
  std::optional<DriveTray> tray_;
};

}  // namespace kl
