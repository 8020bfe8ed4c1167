// The sector browser as its window holds it, without the window: the current sector, the size
// and mode boxes, autodetection, the display options and the dump they give. The layout's
// browser runs it over a track's image file, the disc track browser over a drive; each event
// handler of the window is one call here and redraws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/browser_mode.h"
#include "browser/enabling_rules.h"
#include "browser/sector_dump.h"
#include "browser/sector_source.h"

namespace kl {

class SectorBrowser {
 public:
  // `source` must outlive the browser. The size is one of kBrowserSectorSizes.
  SectorBrowser(SectorSource& source, int size, int32_t firstSector = 0);

  // FormShow and every handler below end in this redraw: read, detect, dump.
  void SectorChange();
  // One sector on; the largest sector number stays where it is.
  void Inc();
  // One sector back; sector 0 stays where it is.
  void Dec();
  // Refresh, or Enter in the edit: the edit's text as the sector number. A text that is not a
  // whole number from 0 is refused with the returned message, and nothing changes.
  std::optional<std::string> Refresh(std::string_view text);
  // The sector without the edit (Change Track): 0 or more.
  void GoTo(int32_t sector);
  void ChangeSize(int size);
  void ChangeMode(BrowserMode mode);
  void SetAutodetect(bool on);
  // The display option boxes as the user left them; a disabled box stays unticked.
  void SetOptions(const DisplayOptions& options);

  int32_t Sector() const { return sector_; }
  // CurrentSectorEdit.
  std::string SectorText() const { return std::to_string(sector_); }
  int Size() const { return size_; }
  BrowserMode Mode() const { return mode_; }
  bool Autodetect() const { return autodetect_; }
  const DisplayState& Display() const { return display_; }
  // The byte position of the shown sector in its file (nothing for a disc).
  std::optional<int64_t> FilePosition() const { return source_.FilePosition(sector_, size_); }
  // The dump of the last redraw; empty when the sector could not be read.
  const std::string& Dump() const { return dump_; }
  // Why the last redraw showed no dump; empty when it did.
  const std::string& Error() const { return error_; }

 private:
  void ApplyRules();

  SectorSource& source_;
  int32_t sector_;
  int size_;
  BrowserMode mode_ = BrowserMode::kAudio;
  bool autodetect_ = true;
  DisplayState display_;
  std::string dump_;
  std::string error_;
};

}  // namespace kl
