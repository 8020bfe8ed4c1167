// MODE SENSE and MODE SELECT of the write parameters page (05h) and the capabilities page
// (2Ah), and SET CD SPEED, whose speeds the capabilities page reports.
#pragma once

#include <cstdint>
#include <vector>

#include "scsi/scsi_transport.h"
#include "vdrive/drive_context.h"
#include "vdrive/outcome.h"

namespace kl::vdrive {

// Speeds in kB/s, fastest first: 52x, 48x, 40x, 32x, 16x.
inline constexpr uint16_t kSpeeds[] = {9173, 8467, 7056, 5645, 2822};

class ModePages {
 public:
  explicit ModePages(DriveContext& drive) : drive_(drive) {}

  // locked: the tray is locked, which the capabilities page shows.
  Outcome ModeSense(ScsiRequest& request, bool locked) const;
  // applied: the host's write parameters page is now in force.
  Outcome ModeSelect(ScsiRequest& request, bool& applied);
  Outcome SetCdSpeed(const ScsiRequest& request);

 private:
  std::vector<uint8_t> CapabilitiesPage(bool locked) const;
  // kSenseNone when this drive takes the page.
  TSenseInfo CheckWritePage(const uint8_t* page) const;

  DriveContext& drive_;
  uint16_t readSpeed_ = kSpeeds[0];
  uint16_t writeSpeed_ = kSpeeds[0];
};

}  // namespace kl::vdrive
