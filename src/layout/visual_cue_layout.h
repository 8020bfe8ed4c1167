// The CD layout: the list of tracks that will be burned, checked or extracted, kept
// consistent (minimum pregaps, disc type, totals). Windows and the command line show it; it
// shows nothing itself but the message boxes of its imports.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/calculations.h"
#include "formats/modes.h"
#include "formats/track_types.h"
#include "recording/recording_plan.h"

namespace kl {

class UiServices;

// Every mode run on a disc starts with at least two seconds of pregap.
inline constexpr int32_t kMinimumModePregap = 150;
// The two seconds of silence at LBA -150 to -1 that every disc begins with, ahead of anything
// the first track's sheet puts before its INDEX 01.
inline constexpr int32_t kDiscLeadPause = kMsfOffset;

struct LayoutRow {
  TTrackImageData track;
  bool selected = false;
  int32_t ownPregap = 0;  // the pregap the track came with (a sheet's PREGAP), before any rule
};

// The address on the disc the layout burns of each row's first image sector: after the lead
// pause, and every earlier row's pregap, image sectors, postgap and the sectors a short track is
// completed with.
std::vector<int32_t> RowImageAddresses(const std::vector<LayoutRow>& rows);

struct LayoutMenuState {
  bool loadCue = true;
  bool openExplorer = true;
  bool sectorBrowser = true;
  bool chunker = true;
  bool checker = true;
  bool burn = true;
  bool moveUp = true;
  bool moveDown = true;
  bool deleteTrack = true;
  bool clear = true;
};

class VisualCueLayout {
 public:
  explicit VisualCueLayout(UiServices& ui);

  void AddTrack(const TTrackImageData& track);
  // A failure with one name does not stop the others.
  void ImportTrackFiles(const std::vector<std::string>& fileNames);
  // Each returns true when the file was not added.
  [[nodiscard]] bool ImportTrackFile(const std::string& fileName);
  bool ImportCueFile(const std::string& sheetName);
  void RefreshLayout();

  // Moves act on the first selected row; Delete removes every selected row.
  void MoveTrackUp();
  void MoveTrackDown();
  void DeleteTrack();
  void ClearLayout();

  // Selecting or deselecting rows recomputes the totals.
  void SelectRow(size_t row, bool selected);
  void SelectAll(bool selected);
  // -1 when no row is selected.
  int FirstSelectedRow() const;

  const std::vector<LayoutRow>& Rows() const { return rows_; }
  // The list view's columns of one row, in the order of kLayoutColumns.
  std::array<std::string, 8> ColumnTexts(size_t row) const;
  SessionFormat DiscType() const { return discType_; }
  int64_t DataSectors() const { return dataSectors_; }
  // What is burned: pregaps, data, postgaps, and the sectors a short track is completed with.
  int64_t TotalSectors() const { return totalSectors_; }
  int64_t SelectedDataSectors() const { return selectedDataSectors_; }
  std::string DiscTypeLabel() const;
  std::string TotalSizeText() const;
  std::string TotalSectorsText() const;
  // What a burn of the layout records: every row's track in order, the disc type and totals.
  RecordingPlan Plan() const;

  // The context menu as it opens; the recorders are those the drive scan found.
  LayoutMenuState MenuState(size_t recorderCount) const;
  // The box "Burn / Test Burn" shows instead of the recording setup, or empty when it may go on.
  std::string BurnRefusal(size_t recorderCount) const;

 private:
  void RecomputeTotals();

  UiServices& ui_;
  std::vector<LayoutRow> rows_;
  SessionFormat discType_ = SessionFormat::kUnknown;
  int64_t dataSectors_ = 0;
  int64_t totalSectors_ = 0;
  int64_t selectedDataSectors_ = 0;
};

// Sectors of a track's data that are not pregap held in the file.
int64_t TrackDataSectors(const TTrackImageData& track);

}  // namespace kl
