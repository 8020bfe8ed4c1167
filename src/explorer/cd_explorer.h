// The CD Explorer's logic, without its window: the chosen drive and its reading speeds, the TOC
// read into rows with probed modes and estimated sizes, the selection totals, eject and load,
// and the two copy commands, which run one ripper per row through the status window. A window
// binds its controls to this; the command line drives it directly.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "explorer/ripper_state.h"
#include "explorer/toc_parser.h"
#include "explorer/track_ripper.h"
#include "platform/file_io.h"
#include "platform/ui_services.h"
#include "platform/ui_thread.h"
#include "scsi/drive_claim.h"
#include "scsi/drive_data.h"
#include "scsi/scsi_exec.h"
#include "status/row_chain.h"
#include "status/status_page.h"

namespace kl {

// What a track's first sector says of its row, from the CONTROL nibble of its TOC entry. The boxes
// its read owes the user go to `boxes`.
RowMode ProbeTrackMode(const ScsiContext& scsi, UiServices& boxes, const TDriveData& drive,
                       uint8_t adrControl, int32_t startLba);

// "disc.image.cue" -> "disc.bin", in the same folder.
std::string DiscBinName(const std::string& cueName);

struct ExplorerOptions {
  bool tocFull = true;  // "TOC Full", else "TOC"
  bool msf = true;      // "MSF", else "LBA" (TOC method only)
  bool legacy = false;
  TrackRipperOptions ripper;
  bool subQ = true;    // "Analyze Q Sub-channel"
  bool debug = false;  // the hidden "Debug" check box
};

class TCDExplorer {
 public:
  TCDExplorer(UiThread& ui, TStatusPage& status, UiServices& services, ScsiContext scsi);
  TCDExplorer(const TCDExplorer&) = delete;
  TCDExplorer& operator=(const TCDExplorer&) = delete;

  ExplorerOptions Options;
  // The window a copy hides while the status window shows, told false to hide and true to show
  // again; none on the command line.
  std::function<void(bool visible)> OwnerForm;

  // DriveComboBoxChange: the drive and its reading speeds, the first ("Max") chosen.
  void SetDrive(const TDriveData& drive);
  const TDriveData& Drive() const { return drive_; }
  const TSpeedList& ReadingSpeeds() const { return drive_.ReadSpeeds; }
  // An index into ReadingSpeeds; an entry of the caller's own when out of the list.
  void SelectSpeed(const TSpeedEntry& speed) { speed_ = speed; }

  // "Refresh TOC".
  void GetTOC();
  const std::vector<TTrackData>& Rows() const { return rows_; }
  std::vector<std::string> ColumnTexts(size_t row) const;
  void SelectRow(size_t row, bool selected);
  void SelectAll(bool selected);
  const std::vector<bool>& Selected() const { return selected_; }
  // ListView1Click.
  void UpdateSelectionTotals();
  const std::array<std::string, 3>& DiscStatusTexts() const { return discStatus_; }
  const std::array<std::string, 3>& SelectionTexts() const { return selection_; }
  int32_t AllSectors() const { return allSectors_; }
  int32_t SelectedSectors() const { return selectedSectors_; }

  void EjectCDClick();
  void LoadCDClick();

  // "Copy Track(s)": asks for the file name, then StartCopyTracks. False when nothing started.
  // Both copies hold the drive for this program alone until they end; a drive another program
  // has is refused with a box before anything is sent to it or any file made.
  bool CopyTracksClick();
  bool StartCopyTracks(const std::string& fileName);
  // "Copy Disc": asks for the cue sheet's name, then StartCopyDisc.
  bool CopyDiscClick();
  bool StartCopyDisc(const std::string& cueName);
  bool Running() const { return chain_.Running(); }
  // After a copy: whether a track copy failed (any of them, for a track copy).
  bool CopyFailedAtEnd() const { return failedAtEnd_; }

 private:
  void SetReadingSpeed(bool logEverySpeed);
  void FinishTracks();
  void FinishDisc();
  // The cue sheet of the rippers' tracks written, then the finished BIN and the sheet under
  // their own names. Returns true when it failed.
  [[nodiscard]] bool PlaceDiscCopy();
  // False after the box that says why the drive cannot be held.
  [[nodiscard]] bool ClaimForCopy();

  UiThread& ui_;
  TStatusPage& status_;
  UiServices& services_;
  ScsiContext scsi_;
  TDriveData drive_;
  TSpeedEntry speed_{"Max", kSpeedUnknown};
  std::vector<TTrackData> rows_;
  std::vector<bool> selected_;
  bool fullTocRows_ = true;
  bool sized_ = false;
  std::array<std::string, 3> discStatus_;
  std::array<std::string, 3> selection_;
  int32_t allSectors_ = 0;
  int32_t selectedSectors_ = 0;
  std::string binName_;
  std::string cueName_;
  // A disc copy's BIN and cue sheet while they are written: under temporary names until the
  // last row is in, so that a copy cut short never leaves a pair that looks whole, and a pair
  // of the same names stays as it was until the new one takes its place.
  std::unique_ptr<FileReplacement> discBin_;
  std::unique_ptr<FileReplacement> discCue_;
  bool anyFailed_ = false;
  bool failedAtEnd_ = false;
  TRipperState state_;
  // The drive while a copy runs.
  DriveClaim claim_;
  // Destroyed first: a running ripper is waited for while the rest is whole.
  RowChain chain_;
};

}  // namespace kl
