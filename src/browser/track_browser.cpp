/*
 * Runs a SectorBrowser over a disc source and moves it between the start sectors of a list of
 * tracks. Construction only sets the starting sector, while ChangeTrack moves to a new one and
 * reads it at once.
 */
#include "browser/track_browser.h"

#include <cstdio>
#include <utility>

namespace kl {

namespace {

// The entry asked for, or the first when the index is past the list.
size_t OpeningEntry(const std::vector<TrackBrowserEntry>& entries, size_t asked) {
  return asked < entries.size() ? asked : 0;
}

}  // namespace

std::string TrackBrowserEntryText(size_t rowIndex, const TrackBrowserEntry& entry) {
  char number[24];
  std::snprintf(number, sizeof number, "%.2zu", rowIndex + 1);
  return "Track " + std::string(number) + ": " + entry.mode + " " + std::to_string(entry.startLba);
}

// Members are built in the order the class declares them: entries_ must be filled before browser_
// takes its first sector from it, and source_ comes before browser_, which keeps a reference to
// it.
TrackBrowser::TrackBrowser(const ScsiContext& scsi, UiServices& boxes, uint8_t haId, uint8_t target,
                           std::vector<TrackBrowserEntry> entries, size_t firstEntry)
    : source_(scsi, boxes, haId, target),
      entries_(std::move(entries)),
      browser_(source_, kSectorBufferSize,
               entries_.empty() ? 0 : entries_[OpeningEntry(entries_, firstEntry)].startLba),
      selected_(OpeningEntry(entries_, firstEntry)) {}

void TrackBrowser::ChangeTrack(size_t index) {
  if (index >= entries_.size()) return;
  selected_ = index;
  browser_.GoTo(entries_[index].startLba);
}

std::vector<std::string> TrackBrowser::EntryTexts() const {
  std::vector<std::string> texts;
  for (size_t i = 0; i < entries_.size(); ++i)
    texts.push_back(TrackBrowserEntryText(i, entries_[i]));
  return texts;
}

}  // namespace kl
