// The verification after a burn: the disc is read back through the rippers' reads (raw READ CD,
// a failed request tried again sector by sector) and every sector of the tracks' images is
// compared with what it should hold (expected_sectors.h). The end is one line: all equal, the
// first difference and how many sectors differ, or the read that failed with its LBA and sense;
// anything but all equal sets the error flag. Cancel stops it between requests.
//
// Audio is compared at the address it was written to. A drive whose read offset does not undo
// its write offset hands every audio sector back shifted by a few samples, and the audio tracks
// then differ throughout; the emulated recorder has no offset.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui_services.h"
#include "recording/burned_disc.h"
#include "scsi/scsi_exec.h"
#include "status/status_worker.h"

namespace kl {

class BurnVerifier : public StatusWorker {
 public:
  // The boxes its reads owe the user go to `boxes`.
  BurnVerifier(UiThread& ui, TStatusPage& status, UiServices& boxes, ScsiContext scsi,
               BurnedDisc disc);
  ~BurnVerifier() override;

 protected:
  void Execute() override;

 private:
  enum class End { kEqual, kDiffer, kFailed, kCancelled };
  // The INDEX 01 address of each burned track, from the disc's TOC; empty when the TOC does not
  // list them.
  std::vector<int32_t> TrackStarts();
  End VerifyTrack(size_t index, int32_t start);
  // `count` sectors from `lba` into the read buffer: one request, or sector by sector when it
  // fails. True when a sector cannot be read; the log then says where and why.
  bool ReadBack(int64_t lba, int32_t count);
  void Compare(int64_t lba, int32_t count);

  TStatusPage& status_;
  UiServices& boxes_;
  ScsiContext scsi_;
  const BurnedDisc disc_;
  std::vector<uint8_t> read_;
  std::vector<uint8_t> expected_;
  int64_t total_ = 0;
  int64_t done_ = 0;
  int64_t differing_ = 0;
  int64_t firstDifference_ = 0;
};

}  // namespace kl
