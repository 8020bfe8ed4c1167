#include "vdrive/raw_recorder.h"

#include <algorithm>
#include <cstring>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "vdrive/sector_build.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

constexpr int kRawBlockSize = kMainSize + 16;
constexpr int kRawPwBlockSize = kMainSize + kSubSize;

}  // namespace

std::optional<int32_t> RawRecorder::Next() const {
  if (!recording_) return std::nullopt;
  return recording_->next;
}

Outcome RawRecorder::Write(const ScsiRequest& request, int32_t lba, uint32_t count) {
  const DiscState& disc = drive_.Disc();
  const bool withPw = drive_.write.BlockType() == 3;
  if (drive_.write.BlockType() != 1 && !withPw) return Fail(kSenseCommandSequence);
  // A raw recording starts exactly at the lead-in start the disc information gives and goes on
  // block after block.
  const bool fits =
      recording_ ? lba == recording_->next : disc.Blank() && lba == disc.NextLeadInStart();
  if (!fits) return FailAt(kSenseInvalidWriteAddress, lba);
  const size_t blockSize = withPw ? kRawPwBlockSize : kRawBlockSize;
  const size_t bytes = static_cast<size_t>(count) * blockSize;
  if (const std::optional<Outcome> refused = WriteDataMismatch(request, bytes)) return *refused;
  if (const std::optional<Outcome> fault = drive_.WriteFaultIn(lba, count)) return *fault;
  if (!recording_) {
    recording_ = Recording{};
    recording_->next = lba;
    recording_->test = drive_.write.TestWrite();
  }
  Recording& recording = *recording_;
  const bool pqCrcAsSent = drive_.faults.rawPqCrcAsSent;

  slots_.resize(static_cast<size_t>(count) * kSlotSize);
  int32_t stored = 0;  // program-area blocks of this WRITE, in slots_
  int32_t firstStored = 0;
  Outcome outcome;
  uint32_t i = 0;
  for (; i < count; ++i) {
    const int32_t at = lba + static_cast<int32_t>(i);
    const uint8_t* block = request.buffer + static_cast<size_t>(i) * blockSize;
    QFrame q;
    bool p = false;
    if (withPw) {
      SubQFromPw(block + kMainSize, q);
      p = (block[kMainSize] & 0x80) != 0;
    } else {
      std::memcpy(q, block + kMainSize, 12);
      p = (block[kMainSize + 15] & 0x80) != 0;
    }
    // A reader passes over a Q whose CRC is wrong; most drives write a correct one whatever
    // the host sent.
    const bool qReadable = !pqCrcAsSent || LoadBe16(q + 10) == SubQCrc16(q);
    if (!pqCrcAsSent) StoreSubQCrc16(q);
    if (at < kFirstSlotLba) {
      // The lead-in: only its Q matters, the TOC items the host repeats in it.
      if (qReadable && !recording.items.Add(q)) recording.leadInBad = true;
      continue;
    }
    if (!recording.leadInOver) {
      recording.leadInOver = true;
      if (!recording.leadInBad) recording.toc = recording.items.Toc();
    }
    // Without a TOC the disc is lost; where its lead-out was meant to be, nobody knows.
    const int32_t leadOut = recording.toc ? recording.toc->leadOut : disc.atipLeadOut;
    if (at >= leadOut) {
      // The lead-out: as long as the host likes, up to the end of the disc.
      if (at >= std::max(leadOut, drive_.WritableEnd()) + kFirstLeadOutBlocks) {
        outcome = FailAt(kSenseInvalidWriteAddress, at);
        break;
      }
      const uint8_t adr = q[0] & 0x0F;
      const bool code = adr == 2 || adr == 3;
      if (qReadable && !code &&
          (adr != 1 || !recording.toc || !LeadOutQFits(*recording.toc, at, q))) {
        recording.leadOutBad = true;
      }
      ++recording.leadOutBlocks;
      continue;
    }
    if (at >= drive_.WritableEnd()) {
      outcome = FailAt(kSenseLbaOutOfRange, at);
      break;
    }
    if (recording.test || !recording.toc) continue;
    if (stored == 0) firstStored = at;
    uint8_t* slot = slots_.data() + static_cast<size_t>(stored) * kSlotSize;
    TakeBlock(recording, at, block, q, p, qReadable, slot);
    if (withPw) {
      // P and R-W go on the disc as sent.
      uint8_t* sub = slot + kMainSize;
      for (int b = 0; b < kSubSize; ++b) {
        sub[b] = static_cast<uint8_t>((block[kMainSize + b] & 0xBF) | (sub[b] & 0x40));
      }
    }
    ++stored;
  }
  if (stored > 0 && drive_.StoreSlots(firstStored, slots_, stored)) {
    return FailAt(kSenseWriteError, firstStored);
  }
  recording.next = lba + static_cast<int32_t>(i);
  if (outcome.sense != kSenseNone) {
    outcome.transferred = static_cast<uint32_t>(i * blockSize);
    return outcome;
  }
  return Moved(bytes);
}

void RawRecorder::TakeBlock(Recording& recording, int32_t lba, const uint8_t* block, const QFrame q,
                            bool p, bool qReadable, uint8_t* slot) {
  std::memcpy(slot, block, kMainSize);
  // Data sectors come scrambled, as they go onto the disc; a reader gets them back plain.
  const bool data = (q[0] & 0x40) != 0;
  if (data) ScrambleSector(slot);
  InterleaveSubchannel(q, p, slot + kMainSize);
  // A reader finds a block by the address in its Q (passing over codes and frames it cannot
  // read) and, in a data track, by its header.
  const uint8_t adr = q[0] & 0x0F;
  bool found =
      !qReadable || adr == 2 || adr == 3 || (adr == 1 && ProgramQFits(*recording.toc, lba, q));
  if (data) found = found && HeaderFits(lba, slot);
  if (!found) AddUnreadable(recording.unreadable, lba);
  if (found && qReadable && adr == 1 && q[2] == 0x00) {
    recording.pregapFirst.emplace(BcdToByte(q[1]), lba);  // blocks come in address order
  }
}

Outcome RawRecorder::Finish() {
  if (!recording_) return {};
  const Recording recording = std::move(*recording_);
  recording_.reset();
  if (recording.test) return {};
  // A recording stopped half-way leaves a lead-in promising what is not there; a lead-in no
  // reader makes a TOC of, or a lead-out it cannot recognise, leaves a disc no reader takes.
  if (!recording.leadInOver) return drive_.Spoil(kSenseCommandSequence);
  if (!recording.toc) return drive_.Spoil(kSenseFixationLeadIn);
  const RawToc& toc = *recording.toc;
  if (recording.next < toc.leadOut) return drive_.Spoil(kSenseCommandSequence);
  if (recording.leadOutBad || recording.leadOutBlocks < kFirstLeadOutBlocks) {
    return drive_.Spoil(kSenseFixationLeadOut);
  }
  DiscState next = drive_.Disc();
  for (const RawTocTrack& item : toc.tracks) {
    DiscTrack track;
    track.number = item.number;
    track.session = 1;
    track.control = item.control;
    track.start = item.start;
    // A track's pregap is what its INDEX 00 blocks say it is; what lies before that belongs
    // to the track before.
    track.first = item.start;
    if (next.tracks.empty()) {
      track.first = kFirstSlotLba;
    } else {
      const auto pregap = recording.pregapFirst.find(item.number);
      if (pregap != recording.pregapFirst.end() && pregap->second < item.start &&
          pregap->second > next.tracks.back().start) {
        track.first = pregap->second;
      }
      next.tracks.back().end = track.first;
    }
    track.end = toc.leadOut;
    if (track.control & 0x04) {
      // The lead-in tells data from audio only; the mode byte of the track's first block tells
      // the rest. A store that cannot give that block back has failed the recording.
      uint8_t slot[kSlotSize];
      if (drive_.ReadStoredSlots(track.start, slot, 1)) {
        return FailAt(kSenseWriteError, track.start);
      }
      track.data = slot[15] == 2 ? TrackData::kMode2 : TrackData::kMode1;
    }
    next.tracks.push_back(track);
  }
  next.unreadable = recording.unreadable;
  const uint8_t format = toc.format == 0x10 || toc.format == 0x20 ? toc.format : 0x00;
  next.sessions.push_back({1, toc.leadOut, format, toc.multiSession});
  return drive_.Commit(next);
}

}  // namespace kl::vdrive
