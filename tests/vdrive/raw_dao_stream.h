// The blocks a correct raw disc-at-once writer sends, to hold a recorder's checks against: a
// lead-in whose Q repeats the TOC items three blocks each, then every pregap, track and
// lead-out block with its position in Q (BCD times, absolute time = LBA + 150, the Q CRC),
// data sectors with sync, header and EDC/ECC, scrambled. `change` breaks a block on its way
// out, the way a faulty writer would.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "vdrive/sector_build.h"

namespace kl::test {

struct RawTrackPlan {
  bool data = false;     // Mode 1 data, or audio
  int32_t pregap = 150;  // blocks of INDEX 00 before the track's start
  int32_t length = 300;  // blocks from its start (INDEX 01)
};

class RawDaoStream {
 public:
  static constexpr int32_t kLeadIn = -11634;  // the blank disc's lead-in start (97:26:66)

  explicit RawDaoStream(std::vector<RawTrackPlan> tracks) : tracks_(std::move(tracks)) {
    int32_t at = -150;
    for (const RawTrackPlan& track : tracks_) {
      starts_.push_back(at + track.pregap);
      at += track.pregap + track.length;
    }
    leadOut_ = at;
  }

  int32_t Start(size_t track) const { return starts_.at(track); }
  int32_t LeadOut() const { return leadOut_; }
  int32_t End() const { return leadOut_ + leadOutBlocks; }

  int32_t leadOutBlocks = 6750;
  // Blocks whose P-Q bytes 10-11 are left 0, as many writers send them (none when empty).
  std::function<bool(int32_t lba)> withoutCrc;
  // Called with the block's 2352 main bytes (unscrambled) and its 16-byte P-Q block, before the
  // CRC is made and data scrambled.
  std::function<void(int32_t lba, uint8_t* main, uint8_t* pq)> change;

  // The lead-in table: one item per track, then A0, A1, A2.
  std::vector<std::vector<uint8_t>> TocItems() const {
    std::vector<std::vector<uint8_t>> items;
    auto item = [&items](uint8_t controlAdr, uint8_t point, Msf pmsf) {
      items.push_back({controlAdr, 0, point, 0, 0, 0, 0, pmsf.m, pmsf.s, pmsf.f, 0, 0, 0, 0, 0, 0});
    };
    for (size_t n = 0; n < tracks_.size(); ++n) {
      item(ControlAdr(n), ByteToBcd(static_cast<uint8_t>(n + 1)), LbaToBcdMsf(starts_[n]));
    }
    // A0 with the first track's CONTROL, A1 and A2 with the last one's.
    const uint8_t last = ControlAdr(tracks_.size() - 1);
    item(ControlAdr(0), 0xA0, {0x01, 0x00, 0x00});
    item(last, 0xA1, {ByteToBcd(static_cast<uint8_t>(tracks_.size())), 0x00, 0x00});
    item(last, 0xA2, LbaToBcdMsf(leadOut_));
    return items;
  }

  // The main data a reader gets back: data sectors descrambled.
  std::vector<uint8_t> Main(int32_t lba) const {
    std::vector<uint8_t> main(kRawSectorSize, 0);
    if (lba < -150 || lba >= leadOut_) return main;
    const size_t n = TrackAt(lba);
    if (!tracks_[n].data) {
      if (lba >= starts_[n]) {
        for (int i = 0; i < kRawSectorSize; ++i) main[i] = static_cast<uint8_t>(lba * 5 + i);
      }
      return main;
    }
    std::vector<uint8_t> user(kMode1UserSize);
    for (int i = 0; i < kMode1UserSize; ++i) user[i] = static_cast<uint8_t>(lba * 3 + i);
    EncodeMode1Sector(user.data(), lba, main.data());
    // A pregap sector goes with sync and header only, as disc-at-once writers send it.
    if (lba < starts_[n]) std::memset(main.data() + 16, 0, kRawSectorSize - 16);
    return main;
  }

  // One block of data block type 1: 2352 bytes of main data, 16 of P-Q.
  void Block(int32_t lba, uint8_t* block) const {
    std::memset(block, 0, kRawWithQSize);
    uint8_t* pq = block + kRawSectorSize;
    bool data = false;
    if (lba < -150) {
      const std::vector<std::vector<uint8_t>> items = TocItems();
      const int32_t s = lba - kLeadIn;
      std::memcpy(pq, items[(s / 3) % items.size()].data(), 16);
      PutTime(pq + 3, FramesToBcdMsf(s));
    } else {
      const std::vector<uint8_t> main = Main(lba);
      std::memcpy(block, main.data(), main.size());
      uint8_t tno = 0xAA, index = 1;
      int32_t relative = lba - leadOut_;
      bool p = relative >= 150 && (relative - 150) / 19 % 2 == 0;
      pq[0] = ControlAdr(tracks_.size() - 1);  // the lead-out continues the last track's kind
      if (lba < leadOut_) {
        const size_t n = TrackAt(lba);
        data = tracks_[n].data;
        pq[0] = ControlAdr(n);
        tno = ByteToBcd(static_cast<uint8_t>(n + 1));
        index = lba < starts_[n] ? 0 : 1;
        relative = index == 0 ? starts_[n] - 1 - lba : lba - starts_[n];
        p = index == 0;
      }
      pq[1] = tno;
      pq[2] = index;
      PutTime(pq + 3, FramesToBcdMsf(relative));
      PutTime(pq + 7, LbaToBcdMsf(lba));
      pq[15] = p ? 0x80 : 0x00;
    }
    if (change) change(lba, block, pq);
    if (!withoutCrc || !withoutCrc(lba)) StoreSubQCrc16(pq);
    if (data) ScrambleSector(block);
  }

  // The same block with data block type 3: the 16 bytes of P-Q spread over 96 raw P-W bytes.
  void PwBlock(int32_t lba, uint8_t* block) const {
    uint8_t pq[kRawWithQSize];
    Block(lba, pq);
    std::memcpy(block, pq, kRawSectorSize);
    vdrive::InterleaveSubchannel(pq + kRawSectorSize, (pq[kRawSectorSize + 15] & 0x80) != 0,
                                 block + kRawSectorSize);
  }

 private:
  size_t TrackAt(int32_t lba) const {
    size_t n = 0;
    while (n + 1 < tracks_.size() && lba >= starts_[n + 1] - tracks_[n + 1].pregap) ++n;
    return n;
  }
  uint8_t ControlAdr(size_t n) const { return tracks_[n].data ? 0x41 : 0x01; }
  static void PutTime(uint8_t* p, Msf msf) {
    p[0] = msf.m;
    p[1] = msf.s;
    p[2] = msf.f;
  }

  std::vector<RawTrackPlan> tracks_;
  std::vector<int32_t> starts_;
  int32_t leadOut_ = 0;
};

}  // namespace kl::test
