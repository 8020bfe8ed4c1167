// The sectors of a disc: one block at an LBA read with READ CD as its raw 2352 bytes (any
// sector type, so that audio, Mode 1 and Mode 2 sectors all come) followed by the raw P-W
// sub-channel, which fills the browser's buffer exactly. The boxes a read owes the user (a drive
// that stayed busy) are shown through `boxes` before the read's own outcome is told.
#pragma once

#include <cstdint>

#include "browser/sector_source.h"
#include "platform/ui_services.h"
#include "scsi/scsi_exec.h"

namespace kl {

class DiscSectorSource : public SectorSource {
 public:
  DiscSectorSource(const ScsiContext& scsi, UiServices& boxes, uint8_t haId, uint8_t target)
      : scsi_(scsi), boxes_(boxes), haId_(haId), target_(target) {}

  // `sector` is the LBA; the size is always that of the buffer.
  bool ReadSector(int32_t sector, int size, SectorBuffer& buffer, std::string& error) override;

 private:
  ScsiContext scsi_;
  UiServices& boxes_;
  uint8_t haId_;
  uint8_t target_;
};

}  // namespace kl
