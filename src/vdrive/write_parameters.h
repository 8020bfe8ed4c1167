// The write parameters page (05h) as MODE SELECT sets it, and what its fields mean to the
// recorders.
#pragma once

#include <array>
#include <cstdint>

#include "formats/byte_order.h"
#include "scsi/recording_method.h"
#include "vdrive/sector_build.h"

namespace kl::vdrive {

// The page from its page code on.
inline constexpr int kWritePageSize = 52;
using WritePage = std::array<uint8_t, kWritePageSize>;
inline constexpr uint8_t kPageWriteParameters = 0x05;

// Track-at-once, data track mode, Mode 1 blocks, link size 7, pause 150.
WritePage DefaultWritePage();
// The bits a host may change.
WritePage ChangeableWritePage();

// Data block types of track-at-once: bytes per block and what the drive adds to them.
struct BlockTypeInfo {
  uint8_t code;
  int size;
  HostForm form;
};
// Null for a block type track-at-once does not take.
const BlockTypeInfo* FindTaoBlockType(uint8_t code);

struct WriteParameters {
  WritePage page = DefaultWritePage();

  // Any of the 16 values the field holds, a named one or not.
  kl::WriteType Type() const { return static_cast<kl::WriteType>(page[2] & 0x0F); }
  bool TestWrite() const { return (page[2] & 0x10) != 0; }
  uint8_t MultiSession() const { return page[3] >> 6; }
  uint8_t TrackMode() const { return page[3] & 0x0F; }
  uint8_t BlockType() const { return page[4] & 0x0F; }
  // The disc type a closed session's lead-in gives (00, 10, 20).
  uint8_t SessionFormat() const { return page[8]; }
  // The pause before an audio track, in blocks.
  int32_t AudioPause() const { return LoadBe16(&page[14]); }
  // The Mode 2 sub-header the drive puts into sectors the host sends without one.
  const uint8_t* SubHeader() const { return &page[48]; }
};

}  // namespace kl::vdrive
