#include "browser/sector_browser.h"

#include <algorithm>
#include <limits>

#include "browser/browser_texts.h"
#include "browser/sector_detection.h"
#include "formats/calculations.h"
#include "formats/text.h"

namespace kl {

SectorBrowser::SectorBrowser(SectorSource& source, int size, int32_t firstSector)
    : source_(source), sector_(std::max(firstSector, 0)), size_(size) {
  // Every box starts enabled as the window is built; only "Sub Q Channel" has nothing to show
  // below a size with sub-channel.
  display_.enabled.subQ = size_ > kRawSectorSize;
}

void SectorBrowser::ApplyRules() {
  display_ = ApplyEnablingRules(display_, size_, mode_);
}

void SectorBrowser::SectorChange() {
  dump_.clear();
  error_.clear();
  SectorBuffer buffer;
  if (source_.ReadSector(sector_, size_, buffer, error_)) return;
  if (autodetect_) {
    const DetectedSector detected = AutodetectSector(buffer, size_);
    // The detection sets the mode box and the scramble box without their change handlers: the
    // boxes show what was found, and no further detection and redraw follows.
    mode_ = detected.mode;
    display_.checked.scramble = detected.scrambled;
  }
  dump_ = FormatSectorDump(buffer, size_, mode_, display_.checked);
}

void SectorBrowser::Inc() {
  if (sector_ < std::numeric_limits<int32_t>::max()) ++sector_;
  SectorChange();
}

void SectorBrowser::Dec() {
  if (sector_ > 0) --sector_;
  SectorChange();
}

std::optional<std::string> SectorBrowser::Refresh(std::string_view text) {
  const std::optional<int32_t> sector =
      ParseInt<int32_t>(text, 0, std::numeric_limits<int32_t>::max());
  if (!sector) return NotASectorNumber(text);
  sector_ = *sector;
  SectorChange();
  return std::nullopt;
}

void SectorBrowser::GoTo(int32_t sector) {
  sector_ = std::max(sector, 0);
  SectorChange();
}

void SectorBrowser::ChangeSize(int size) {
  if (!IsBrowserSectorSize(size)) return;
  size_ = size;
  ApplyRules();
  SectorChange();
}

void SectorBrowser::ChangeMode(BrowserMode mode) {
  mode_ = mode;
  ApplyRules();
  SectorChange();
}

void SectorBrowser::SetAutodetect(bool on) {
  autodetect_ = on;
  SectorChange();
}

void SectorBrowser::SetOptions(const DisplayOptions& options) {
  const DisplayEnabled& enabled = display_.enabled;
  DisplayOptions& checked = display_.checked;
  checked = options;
  checked.sync = checked.sync && enabled.sync;
  checked.header = checked.header && enabled.header;
  checked.subHeader = checked.subHeader && enabled.subHeader;
  checked.edcEcc = checked.edcEcc && enabled.edcEcc;
  checked.subQ = checked.subQ && enabled.subQ;
  SectorChange();
}

}  // namespace kl
