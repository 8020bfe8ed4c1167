// The disc track browser (the CD Explorer's "Track Browser"): the sector browser over a drive,
// always with whole 2448-byte blocks, and a "Change Track" list of the Explorer's rows that
// moves it to a track's first sector.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/disc_sector_source.h"
#include "browser/sector_browser.h"

namespace kl {

// One entry of the "Change Track" list, from one row of the Explorer's track list.
struct TrackBrowserEntry {
  std::string mode;  // the row's Mode text
  int32_t startLba = 0;
};

// "Track 01: Mode1 0": the list text of the row at `rowIndex` (from 0).
std::string TrackBrowserEntryText(size_t rowIndex, const TrackBrowserEntry& entry);

class TrackBrowser {
 public:
  // Opens at the start of the entry at `firstEntry`, which the list shows selected (the first
  // entry when the index is past the list; sector 0 without entries); nothing is read until
  // Show. The boxes the drive's answers owe the user go to `boxes`.
  TrackBrowser(const ScsiContext& scsi, UiServices& boxes, uint8_t haId, uint8_t target,
               std::vector<TrackBrowserEntry> entries, size_t firstEntry = 0);

  void Show() { browser_.SectorChange(); }
  // The list's entry at `index`: its start becomes the current sector. An index past the list
  // changes nothing.
  void ChangeTrack(size_t index);

  SectorBrowser& Browser() { return browser_; }
  const SectorBrowser& Browser() const { return browser_; }
  const std::vector<TrackBrowserEntry>& Entries() const { return entries_; }
  std::vector<std::string> EntryTexts() const;
  size_t SelectedEntry() const { return selected_; }

 private:
  DiscSectorSource source_;
  std::vector<TrackBrowserEntry> entries_;
  SectorBrowser browser_;
  size_t selected_ = 0;
};

}  // namespace kl
