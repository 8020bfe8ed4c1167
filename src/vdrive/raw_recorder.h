// Raw disc-at-once: WRITE takes whole blocks with their sub-channel, from the lead-in start
// through the lead-out; the drive builds nothing, learns the TOC from the lead-in's Q and
// checks what a reader will find (README.md). SYNCHRONIZE CACHE records the disc by that TOC or
// spoils it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "scsi/scsi_transport.h"
#include "vdrive/drive_context.h"
#include "vdrive/outcome.h"
#include "vdrive/raw_checks.h"
#include "vdrive/sector_build.h"

namespace kl::vdrive {

class RawRecorder {
 public:
  explicit RawRecorder(DriveContext& drive) : drive_(drive) {}

  bool Active() const { return recording_.has_value(); }
  // The next writable address, while a recording is under way.
  std::optional<int32_t> Next() const;

  Outcome Write(const ScsiRequest& request, int32_t lba, uint32_t count);
  Outcome Finish();

  void Abandon() { recording_.reset(); }

 private:
  struct Recording {
    int32_t next = 0;
    bool test = false;
    LeadInItems items;
    bool leadInBad = false;   // a block no reader takes as a TOC item
    bool leadInOver = false;  // the program area has begun
    std::optional<RawToc> toc;
    bool leadOutBad = false;
    int32_t leadOutBlocks = 0;
    std::vector<BlockRange> unreadable;
    // Track number -> the first block whose Q gives it as that track's INDEX 00: where a
    // reader finds the track's pregap.
    std::map<int, int32_t> pregapFirst;
  };

  // The program-area block lba as it goes into the store: main data descrambled, and whether a
  // reader can find it.
  static void TakeBlock(Recording& recording, int32_t lba, const uint8_t* block, const QFrame q,
                        bool p, bool qReadable, uint8_t* slot);

  DriveContext& drive_;
  std::optional<Recording> recording_;
  std::vector<uint8_t> slots_;  // program-area blocks of one WRITE on their way to the store
};

}  // namespace kl::vdrive
