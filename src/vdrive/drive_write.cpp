// Recording: WRITE in track-at-once, session-at-once and raw disc-at-once, SEND CUE SHEET,
// SYNCHRONIZE CACHE and CLOSE TRACK/SESSION. What a recording writes goes into the store as it
// comes; the disc description names it only when the track or session is finished, so a
// recording that never finishes leaves the disc as it was.
#include <algorithm>
#include <cstring>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "vdrive/drive_core.h"

namespace kl::vdrive {

namespace {

constexpr int kRawBlockSize = kMainSize + 16;
constexpr int32_t kRunOutBlocks = 2;
constexpr int32_t kLinkBlocks = 5;  // link and four run-in blocks

Outcome TransportError() {
  return {kSenseNone, std::nullopt, 0, true};
}

bool ValidBcd(uint8_t value) {
  return (value >> 4) <= 9 && (value & 0x0F) <= 9;
}

}  // namespace

std::optional<Outcome> DriveCore::WriteFaultIn(int32_t lba, uint32_t count) const {
  for (const WriteFault& fault : faults_.writeErrors) {
    if (fault.lba >= lba && static_cast<int64_t>(fault.lba) - lba < count) {
      return FailAt(fault.sense, fault.lba);
    }
  }
  return std::nullopt;
}

bool DriveCore::StoreSlots(int32_t lba, int32_t count) {
  return folder_->WriteSlots(lba, slots_.data(), count);
}

Outcome DriveCore::Commit(const DiscState& state) {
  std::string error;
  if (folder_->Commit(state, error)) return Fail(kSenseWriteError);
  return {};
}

Outcome DriveCore::Spoil() {
  DiscState spoilt = State();
  spoilt.spoilt = true;
  spoilt.tracks.clear();
  spoilt.sessions.clear();
  std::string error;
  folder_->Commit(spoilt, error);
  return Fail(kSenseCommandSequence);
}

Outcome DriveCore::Write(ScsiRequest& request, int32_t lba, uint32_t count) {
  const DiscState& disc = State();
  if (disc.medium == Medium::kPressed) return Fail(kSenseCannotWriteMedium);
  if (disc.Closed()) return FailAt(kSenseInvalidWriteAddress, lba);
  if (count == 0) return {};
  switch (WriteType()) {
    case kWriteTypeTao:
      return WriteTao(request, lba, count);
    case kWriteTypeSao:
      return WriteSao(request, lba, count);
    case kWriteTypeRaw:
      return WriteRaw(request, lba, count);
    default:
      return Fail(kSenseCommandSequence);
  }
}

Outcome DriveCore::WriteTao(ScsiRequest& request, int32_t lba, uint32_t count) {
  const DiscState& disc = State();
  const BlockTypeInfo* type = FindTaoBlockType(BlockType());
  if (!type || sao_ || raw_) return Fail(kSenseCommandSequence);
  const std::optional<int32_t> expected = tao_ ? tao_->next : TaoNextWritable();
  if (!expected || lba != *expected) return FailAt(kSenseInvalidWriteAddress, lba);
  if (static_cast<int64_t>(lba) + count + kRunOutBlocks > disc.atipLeadOut) {
    return FailAt(kSenseLbaOutOfRange, lba);
  }
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(type->size);
  if (!CanTakeData(request, bytes)) return TransportError();
  if (const std::optional<Outcome> fault = WriteFaultIn(lba, count)) return *fault;

  if (!tao_) {
    // The first WRITE starts the track: link and run-in blocks, then the pregap the drive
    // makes itself.
    TaoRecording recording;
    recording.test = TestWrite();
    recording.next = lba;
    DiscTrack& track = recording.track;
    const bool firstInSession = disc.OpenTrackCount() == 0;
    track.number = disc.tracks.empty() ? 1 : disc.tracks.back().number + 1;
    track.session = disc.OpenSession();
    track.control = TrackMode();
    track.data = TrackDataOf(type->form);
    track.first = firstInSession ? disc.NextProgramStart() : disc.tracks.back().end;
    track.start = lba;
    track.headUnreadable = firstInSession ? 0 : std::min(kLinkBlocks, lba - track.first);
    track.tao = true;
    if (!recording.test) {
      // In pieces: an audio pause may be set to minutes.
      constexpr int32_t kPiece = 256;
      slots_.resize(static_cast<size_t>(kPiece) * kSlotSize);
      for (int32_t from = track.first + track.headUnreadable; from < lba; from += kPiece) {
        const int32_t n = std::min(kPiece, lba - from);
        for (int32_t k = 0; k < n; ++k) {
          uint8_t* slot = slots_.data() + static_cast<size_t>(k) * kSlotSize;
          const int32_t at = from + k;
          CompleteSector(ZeroFormOf(track.data), nullptr, at, &page_[48], slot);
          QFrame q;
          PositionQ(track.control, track.number, 0, lba - 1 - at, at, q);
          InterleaveSubchannel(q, true, slot + kMainSize);
        }
        if (StoreSlots(from, n)) return FailAt(kSenseWriteError, from);
      }
    }
    tao_ = recording;
  }

  if (!tao_->test) {
    const DiscTrack& track = tao_->track;
    slots_.resize(static_cast<size_t>(count) * kSlotSize);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* slot = slots_.data() + static_cast<size_t>(i) * kSlotSize;
      const int32_t at = lba + static_cast<int32_t>(i);
      CompleteSector(type->form, request.buffer + static_cast<size_t>(i) * type->size, at,
                     &page_[48], slot);
      QFrame q;
      PositionQ(track.control, track.number, 1, at - track.start, at, q);
      InterleaveSubchannel(q, false, slot + kMainSize);
    }
    if (StoreSlots(lba, static_cast<int32_t>(count))) return FailAt(kSenseWriteError, lba);
  }
  tao_->next += static_cast<int32_t>(count);
  return {kSenseNone, std::nullopt, static_cast<uint32_t>(bytes), false};
}

Outcome DriveCore::FinishTaoTrack() {
  if (!tao_) return {};
  const TaoRecording recording = *tao_;
  tao_.reset();
  if (recording.test) return {};
  // Two run-out blocks end the track; they belong to it and cannot be read.
  DiscTrack track = recording.track;
  track.end = recording.next + kRunOutBlocks;
  track.tailUnreadable = kRunOutBlocks;
  DiscState next = State();
  next.tracks.push_back(track);
  return Commit(next);
}

Outcome DriveCore::SendCueSheet(ScsiRequest& request) {
  const uint8_t* cdb = request.cdb.data();
  const size_t size = LoadBe24(cdb + 6);
  const DiscState& disc = State();
  if (faults_.cueSheetFailure) return Fail(*faults_.cueSheetFailure);
  if (disc.medium == Medium::kPressed) return Fail(kSenseCannotWriteMedium);
  if (WriteType() != kWriteTypeSao || !disc.Blank() || tao_ || raw_) {
    return Fail(kSenseCommandSequence);
  }
  if (size == 0 || size % 8 != 0 || size > kMaxCueSheetBytes) {
    return Fail(kSenseParameterListLength);
  }
  if (!CanTakeData(request, size)) return TransportError();
  CuePlan plan;
  const TSenseInfo verdict =
      ParseCueSheet(request.buffer, size, disc.atipLeadOut, faults_.minTrackBlocks, plan);
  if (verdict != kSenseNone) return {verdict, std::nullopt, static_cast<uint32_t>(size), false};
  sao_ = SaoRecording{std::move(plan), -150, 0, TestWrite()};
  return {kSenseNone, std::nullopt, static_cast<uint32_t>(size), false};
}

Outcome DriveCore::WriteSao(ScsiRequest& request, int32_t lba, uint32_t count) {
  if (!sao_ || tao_ || raw_) return Fail(kSenseCommandSequence);
  SaoRecording& recording = *sao_;
  const CuePlan& plan = recording.plan;
  if (lba != recording.next || static_cast<int64_t>(lba) + count > plan.leadOut) {
    return FailAt(kSenseInvalidWriteAddress, lba);
  }
  // Each block comes in the form of its region of the cue sheet.
  size_t bytes = 0;
  size_t region = recording.region;
  for (uint32_t i = 0; i < count; ++i) {
    while (plan.regions[region].end <= lba + static_cast<int32_t>(i)) ++region;
    bytes += static_cast<size_t>(plan.regions[region].hostBytes);
  }
  if (!CanTakeData(request, bytes)) return TransportError();
  if (const std::optional<Outcome> fault = WriteFaultIn(lba, count)) return *fault;

  if (!recording.test) {
    slots_.resize(static_cast<size_t>(count) * kSlotSize);
    const uint8_t* host = request.buffer;
    region = recording.region;
    for (uint32_t i = 0; i < count; ++i) {
      const int32_t at = lba + static_cast<int32_t>(i);
      while (plan.regions[region].end <= at) ++region;
      const CueRegion& current = plan.regions[region];
      const DiscTrack& track = plan.tracks[current.track - plan.tracks.front().number];
      uint8_t* slot = slots_.data() + static_cast<size_t>(i) * kSlotSize;
      CompleteSector(current.form, current.hostBytes > 0 ? host : nullptr, at, &page_[48], slot);
      host += current.hostBytes;
      QFrame q;
      const int32_t relative = current.index == 0 ? track.start - 1 - at : at - track.start;
      PositionQ(current.control, current.track, current.index, relative, at, q);
      InterleaveSubchannel(q, current.index == 0, slot + kMainSize);
    }
    if (StoreSlots(lba, static_cast<int32_t>(count))) return FailAt(kSenseWriteError, lba);
  }
  for (uint32_t i = 0; i < count; ++i) {
    while (plan.regions[recording.region].end <= lba + static_cast<int32_t>(i)) {
      ++recording.region;
    }
  }
  recording.next += static_cast<int32_t>(count);
  return {kSenseNone, std::nullopt, static_cast<uint32_t>(bytes), false};
}

Outcome DriveCore::FinishSao() {
  // Nothing written yet: nothing to do, and the cue sheet stays in force.
  if (sao_->next == -150) return {};
  const SaoRecording recording = std::move(*sao_);
  sao_.reset();
  if (recording.test) return {};
  // The drive has burnt a lead-in promising more than it got: the disc is lost.
  if (recording.next < recording.plan.leadOut) return Spoil();
  DiscState next = State();
  const int session = next.OpenSession();
  for (DiscTrack track : recording.plan.tracks) {
    track.session = session;
    next.tracks.push_back(track);
  }
  next.sessions.push_back({session, recording.plan.leadOut, page_[8], MultiSession()});
  return Commit(next);
}

Outcome DriveCore::WriteRaw(ScsiRequest& request, int32_t lba, uint32_t count) {
  const DiscState& disc = State();
  if (BlockType() != 1 || tao_ || sao_) return Fail(kSenseCommandSequence);
  // A raw recording starts in the lead-in of a blank disc and goes on block after block.
  const bool fits =
      raw_ ? lba == raw_->next : disc.Blank() && lba >= disc.atipLeadIn && lba <= -151;
  if (!fits) return FailAt(kSenseInvalidWriteAddress, lba);
  const size_t bytes = static_cast<size_t>(count) * kRawBlockSize;
  if (!CanTakeData(request, bytes)) return TransportError();
  if (const std::optional<Outcome> fault = WriteFaultIn(lba, count)) return *fault;
  if (!raw_) raw_ = RawRecording{lba, TestWrite(), {}, std::nullopt};
  RawRecording& recording = *raw_;

  slots_.resize(static_cast<size_t>(count) * kSlotSize);
  int32_t stored = 0;  // program-area blocks of this WRITE, in slots_
  int32_t firstStored = 0;
  Outcome outcome;
  uint32_t i = 0;
  for (; i < count; ++i) {
    const int32_t at = lba + static_cast<int32_t>(i);
    const uint8_t* block = request.buffer + static_cast<size_t>(i) * kRawBlockSize;
    const uint8_t* pq = block + kMainSize;
    if (at < -150) {
      // The lead-in: only its Q matters, the TOC items the host repeats in it.
      const uint8_t adr = pq[0] & 0x0F;
      const uint8_t point = pq[2];
      bool item = false;
      if (pq[1] == 0 && adr == 1) {
        item = (point >= 0xA0 && point <= 0xA2) || (point != 0 && ValidBcd(point));
      } else if (pq[1] == 0 && adr == 5) {
        item = point == 0xB0 || point == 0xC0;
      }
      if (item) {
        recording.items.emplace(point, LeadInItem{pq[0], pq[3], pq[4], pq[5], pq[7], pq[8], pq[9]});
      }
      continue;
    }
    if (!recording.leadOut) {
      const auto a2 = recording.items.find(0xA2);
      if (a2 != recording.items.end() && ValidBcd(a2->second.pmin) && ValidBcd(a2->second.psec) &&
          ValidBcd(a2->second.pframe)) {
        recording.leadOut = MsfToLba(BcdToByte(a2->second.pmin), BcdToByte(a2->second.psec),
                                     BcdToByte(a2->second.pframe));
      }
    }
    if (recording.leadOut && at >= *recording.leadOut) {
      // The lead-out: as long as the host likes, up to the end of the disc.
      if (at >= std::max(*recording.leadOut, disc.atipLeadOut) + kFirstLeadOutBlocks) {
        outcome = FailAt(kSenseInvalidWriteAddress, at);
        break;
      }
      continue;
    }
    if (at >= disc.atipLeadOut) {
      outcome = FailAt(kSenseLbaOutOfRange, at);
      break;
    }
    if (recording.test) continue;
    if (stored == 0) firstStored = at;
    uint8_t* slot = slots_.data() + static_cast<size_t>(stored) * kSlotSize;
    std::memcpy(slot, block, kMainSize);
    // Data sectors come scrambled, as they go onto the disc; a reader gets them back plain.
    if (pq[0] & 0x40) ScrambleSector(slot);
    QFrame q;
    std::memcpy(q, pq, 10);
    StoreSubQCrc16(q);  // whatever the host put there, the drive writes a correct CRC
    InterleaveSubchannel(q, (pq[15] & 0x80) != 0, slot + kMainSize);
    ++stored;
  }
  if (stored > 0 && StoreSlots(firstStored, stored)) return FailAt(kSenseWriteError, firstStored);
  recording.next = lba + static_cast<int32_t>(i);
  if (outcome.sense != kSenseNone) {
    outcome.transferred = static_cast<uint32_t>(i) * kRawBlockSize;
    return outcome;
  }
  return {kSenseNone, std::nullopt, static_cast<uint32_t>(bytes), false};
}

Outcome DriveCore::FinishRaw() {
  const RawRecording recording = std::move(*raw_);
  raw_.reset();
  if (recording.test) return {};
  // The TOC is what the lead-in said: A0, A1, A2 and an item for every track.
  const auto item = [&recording](uint8_t point) -> const LeadInItem* {
    const auto it = recording.items.find(point);
    if (it == recording.items.end()) return nullptr;
    const LeadInItem& found = it->second;
    const bool bcd = ValidBcd(found.pmin) && ValidBcd(found.psec) && ValidBcd(found.pframe);
    return bcd || point == 0xA0 ? &found : nullptr;
  };
  const LeadInItem* a0 = item(0xA0);
  const LeadInItem* a1 = item(0xA1);
  if (!a0 || !a1 || !recording.leadOut || !ValidBcd(a0->pmin) ||
      recording.next < *recording.leadOut) {
    return Spoil();
  }
  const int first = BcdToByte(a0->pmin);
  const int last = BcdToByte(a1->pmin);
  if (first < 1 || last < first || last > 99) return Spoil();
  DiscState next = State();
  for (int n = first; n <= last; ++n) {
    const LeadInItem* entry = item(ByteToBcd(static_cast<uint8_t>(n)));
    if (!entry) return Spoil();
    DiscTrack track;
    track.number = n;
    track.session = 1;
    track.control = entry->controlAdr >> 4;
    track.start =
        MsfToLba(BcdToByte(entry->pmin), BcdToByte(entry->psec), BcdToByte(entry->pframe));
    track.first = n == first ? kFirstSlotLba : track.start;
    const int32_t previousStart = next.tracks.empty() ? -1 : next.tracks.back().start;
    if (track.start <= previousStart || track.start < 0 || track.start >= *recording.leadOut) {
      return Spoil();
    }
    if (!next.tracks.empty()) next.tracks.back().end = track.start;
    track.end = *recording.leadOut;
    if (track.control & 0x04) {
      // The lead-in tells data from audio only; the mode byte of the track's first block tells
      // the rest. A store that cannot give that block back has failed the recording.
      uint8_t slot[kSlotSize];
      if (ReadStoredSlots(track.start, slot, 1)) return FailAt(kSenseWriteError, track.start);
      track.data = slot[15] == 2 ? TrackData::kMode2 : TrackData::kMode1;
    }
    next.tracks.push_back(track);
  }
  const uint8_t format = a0->psec == 0x10 || a0->psec == 0x20 ? a0->psec : 0x00;
  uint8_t multi = kMultiFinal;
  const auto b0 = recording.items.find(0xB0);
  if (b0 != recording.items.end()) {
    const LeadInItem& pointer = b0->second;
    multi = pointer.min == 0xFF && pointer.sec == 0xFF && pointer.frame == 0xFF ? kMultiNoNext
                                                                                : kMultiNext;
  }
  next.sessions.push_back({1, *recording.leadOut, format, multi});
  return Commit(next);
}

Outcome DriveCore::SynchronizeCache() {
  if (faults_.syncCacheFailure) {
    AbandonRecording();
    return Fail(*faults_.syncCacheFailure);
  }
  if (tao_) return FinishTaoTrack();
  if (sao_) return FinishSao();
  if (raw_) return FinishRaw();
  return {};
}

Outcome DriveCore::CloseTrackSession(ScsiRequest& request) {
  const uint8_t function = request.cdb[2] & 0x07;
  if (function != 1 && function != 2) return Fail(kSenseInvalidFieldInCdb);
  if (faults_.closeFailure) return Fail(*faults_.closeFailure);
  if (State().Closed() || sao_ || raw_) return Fail(kSenseCommandSequence);
  const bool test = tao_ ? tao_->test : TestWrite();
  const Outcome track = FinishTaoTrack();
  if (function == 1 || track.sense != kSenseNone || test) return track;
  const DiscState& disc = State();
  if (disc.OpenTrackCount() == 0) return Fail(kSenseCommandSequence);
  // The lead-in gets the TOC of the session's tracks, the lead-out follows the last one.
  DiscState next = disc;
  next.sessions.push_back({disc.OpenSession(), disc.tracks.back().end, page_[8], MultiSession()});
  return Commit(next);
}

}  // namespace kl::vdrive
