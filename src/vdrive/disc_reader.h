// What a reader asks of the disc: READ DISC INFORMATION and READ TRACK INFORMATION
// (read_information.cpp), READ TOC/PMA/ATIP (read_toc.cpp) and READ CD (read_cd.cpp), ending
// as README.md says reads end.
#pragma once

#include <cstdint>
#include <vector>

#include "scsi/scsi_transport.h"
#include "vdrive/drive_context.h"
#include "vdrive/outcome.h"
#include "vdrive/recorders.h"

namespace kl::vdrive {

class DiscReader {
 public:
  explicit DiscReader(DriveContext& drive) : drive_(drive) {}

  Outcome ReadDiscInformation(ScsiRequest& request) const;
  // writable: the track past the last recorded one, which an open disc shows.
  Outcome ReadTrackInformation(ScsiRequest& request, const WritableTrack& writable) const;
  Outcome ReadToc(ScsiRequest& request) const;
  // Flaky blocks of the faults count their failed reads down.
  Outcome ReadCd(ScsiRequest& request);

 private:
  std::vector<uint8_t> InvisibleTrackInformation(const WritableTrack& writable) const;
  // The 96 sub-channel bytes a reader gets with the block at lba: the stored ones (a
  // neighbour's under subchannel-shift), with a code frame of the settings in place of its Q.
  void ReadSubchannel(int32_t lba, const uint8_t* slot, uint8_t* sub) const;

  DriveContext& drive_;
};

}  // namespace kl::vdrive
