// Recording: WRITE in track-at-once, session-at-once and raw disc-at-once, SEND CUE SHEET,
// SYNCHRONIZE CACHE and CLOSE TRACK/SESSION. What a recording writes goes into the store as it
// comes; the disc description names it only when the track or session is finished, so a
// recording that never finishes leaves the disc as it was.
#include <algorithm>
#include <cstring>
#include <thread>

#include "formats/byte_order.h"
#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "formats/subchannel.h"
#include "vdrive/drive_core.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

constexpr int kRawBlockSize = kMainSize + 16;
constexpr int kRawPwBlockSize = kMainSize + kSubSize;
constexpr int32_t kRunOutBlocks = 2;
constexpr int32_t kLinkBlocks = 5;  // link and four run-in blocks

Outcome TransportError() {
  return {kSenseNone, std::nullopt, 0, true};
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

Outcome DriveCore::Spoil(TSenseInfo sense) {
  DiscState spoilt = State();
  spoilt.spoilt = true;
  spoilt.tracks.clear();
  spoilt.sessions.clear();
  spoilt.unreadable.clear();
  std::string error;
  folder_->Commit(spoilt, error);
  return Fail(sense);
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
  // A track shorter than four seconds breaks the Orange Book: this recorder, like many, will not
  // close it (in simulation neither).
  if (faults_.minTrackBlocks > 0 &&
      recording.next - recording.track.start < faults_.minTrackBlocks) {
    return Fail(kSenseCommandSequence);
  }
  if (recording.test) {
    if (faults_.testWriteAdvances) simulatedEnd_ = recording.next + kRunOutBlocks;
    return {};
  }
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
  const TSenseInfo verdict = ParseCueSheet(request.buffer, size, disc.atipLeadOut,
                                           faults_.minTrackBlocks, plan, faults_.refuseEmptyPregap);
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
  // Each block comes in the form of its region of the cue sheet. Most drives take a WRITE in
  // one block size only.
  size_t bytes = 0;
  size_t region = recording.region;
  int firstSize = 0;
  for (uint32_t i = 0; i < count; ++i) {
    while (plan.regions[region].end <= lba + static_cast<int32_t>(i)) ++region;
    const int size = plan.regions[region].hostBytes;
    if (i == 0) firstSize = size;
    if (size != firstSize && !faults_.writeAcrossBlockSizes) return Fail(kSenseInvalidFieldInCdb);
    bytes += static_cast<size_t>(size);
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
      // The catalogue number and the ISRCs of the cue sheet take the place of some position
      // frames, never at an index start.
      const bool previousStarts =
          at - 1 == current.start ||
          (at == current.start && region > 0 && plan.regions[region - 1].start == at - 1);
      RecordedQ(plan.codes, current.control, current.track, current.index, relative, at,
                at == current.start, previousStarts, q);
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
  if (recording.next < recording.plan.leadOut) return Spoil(kSenseCommandSequence);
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
  const bool withPw = BlockType() == 3;
  if ((BlockType() != 1 && !withPw) || tao_ || sao_) return Fail(kSenseCommandSequence);
  // A raw recording starts exactly at the lead-in start the disc information gives and goes on
  // block after block.
  const bool fits = raw_ ? lba == raw_->next : disc.Blank() && lba == disc.NextLeadInStart();
  if (!fits) return FailAt(kSenseInvalidWriteAddress, lba);
  const size_t blockSize = withPw ? kRawPwBlockSize : kRawBlockSize;
  const size_t bytes = static_cast<size_t>(count) * blockSize;
  if (!CanTakeData(request, bytes)) return TransportError();
  if (const std::optional<Outcome> fault = WriteFaultIn(lba, count)) return *fault;
  if (!raw_) {
    raw_ = RawRecording{};
    raw_->next = lba;
    raw_->test = TestWrite();
  }
  RawRecording& recording = *raw_;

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
    const bool qReadable = !faults_.rawPqCrcAsSent || LoadBe16(q + 10) == SubQCrc16(q);
    if (!faults_.rawPqCrcAsSent) StoreSubQCrc16(q);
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
      if (at >= std::max(leadOut, disc.atipLeadOut) + kFirstLeadOutBlocks) {
        outcome = FailAt(kSenseInvalidWriteAddress, at);
        break;
      }
      const uint8_t adr = q[0] & 0x0F;
      const bool code = adr == 2 || adr == 3;
      if (qReadable && !code && (adr != 1 || !LeadOutQFits(leadOut, at, q))) {
        recording.leadOutBad = true;
      }
      ++recording.leadOutBlocks;
      continue;
    }
    if (at >= disc.atipLeadOut) {
      outcome = FailAt(kSenseLbaOutOfRange, at);
      break;
    }
    if (recording.test || !recording.toc) continue;
    if (stored == 0) firstStored = at;
    TakeRawBlock(recording, at, block, q, p, qReadable,
                 slots_.data() + static_cast<size_t>(stored) * kSlotSize);
    if (withPw) {
      // P and R-W go on the disc as sent.
      uint8_t* sub = slots_.data() + static_cast<size_t>(stored) * kSlotSize + kMainSize;
      for (int b = 0; b < kSubSize; ++b) {
        sub[b] = static_cast<uint8_t>((block[kMainSize + b] & 0xBF) | (sub[b] & 0x40));
      }
    }
    ++stored;
  }
  if (stored > 0 && StoreSlots(firstStored, stored)) return FailAt(kSenseWriteError, firstStored);
  recording.next = lba + static_cast<int32_t>(i);
  if (outcome.sense != kSenseNone) {
    outcome.transferred = static_cast<uint32_t>(i * blockSize);
    return outcome;
  }
  return {kSenseNone, std::nullopt, static_cast<uint32_t>(bytes), false};
}

void DriveCore::TakeRawBlock(RawRecording& recording, int32_t lba, const uint8_t* block,
                             const QFrame q, bool p, bool qReadable, uint8_t* slot) {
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

Outcome DriveCore::FinishRaw() {
  const RawRecording recording = std::move(*raw_);
  raw_.reset();
  if (recording.test) return {};
  // A recording stopped half-way leaves a lead-in promising what is not there; a lead-in no
  // reader makes a TOC of, or a lead-out it cannot recognise, leaves a disc no reader takes.
  if (!recording.leadInOver) return Spoil(kSenseCommandSequence);
  if (!recording.toc) return Spoil(kSenseFixationLeadIn);
  const RawToc& toc = *recording.toc;
  if (recording.next < toc.leadOut) return Spoil(kSenseCommandSequence);
  if (recording.leadOutBad || recording.leadOutBlocks < kFirstLeadOutBlocks) {
    return Spoil(kSenseFixationLeadOut);
  }
  DiscState next = State();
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
      if (ReadStoredSlots(track.start, slot, 1)) return FailAt(kSenseWriteError, track.start);
      track.data = slot[15] == 2 ? TrackData::kMode2 : TrackData::kMode1;
    }
    next.tracks.push_back(track);
  }
  next.unreadable = recording.unreadable;
  const uint8_t format = toc.format == 0x10 || toc.format == 0x20 ? toc.format : 0x00;
  next.sessions.push_back({1, toc.leadOut, format, toc.multiSession});
  return Commit(next);
}

Outcome DriveCore::SynchronizeCache(ScsiRequest& request) {
  const bool immediate = (request.cdb[1] & 0x02) != 0;
  if (faults_.syncCacheFailure) {
    AbandonRecording();
    return Fail(*faults_.syncCacheFailure);
  }
  const bool recording = tao_ || (sao_ && sao_->next != kFirstSlotLba) || raw_;
  Outcome outcome;
  if (tao_) {
    outcome = FinishTaoTrack();
  } else if (sao_) {
    outcome = FinishSao();
  } else if (raw_) {
    outcome = FinishRaw();
  }
  if (immediate && recording && outcome.sense == kSenseNone) StartBusy();
  return outcome;
}

Outcome DriveCore::CloseTrackSession(ScsiRequest& request) {
  const bool immediate = (request.cdb[1] & 0x01) != 0;
  const uint8_t function = request.cdb[2] & 0x07;
  if (function != 1 && function != 2) return Fail(kSenseInvalidFieldInCdb);
  const std::optional<TSenseInfo>& failure =
      function == 1 ? faults_.closeTrackFailure : faults_.closeSessionFailure;
  if (failure) return Fail(*failure);
  if (State().Closed() || sao_ || raw_) return Fail(kSenseCommandSequence);
  const bool test = tao_ ? tao_->test : TestWrite();
  bool work = tao_.has_value();
  Outcome outcome = FinishTaoTrack();
  if (function == 2 && outcome.sense == kSenseNone) {
    if (test) {
      simulatedEnd_.reset();
    } else if (State().OpenTrackCount() == 0) {
      return Fail(kSenseCommandSequence);
    } else {
      // The lead-in gets the TOC of the session's tracks, the lead-out follows the last one.
      const DiscState& disc = State();
      DiscState next = disc;
      next.sessions.push_back(
          {disc.OpenSession(), disc.tracks.back().end, page_[8], MultiSession()});
      outcome = Commit(next);
      work = true;
    }
  }
  if (outcome.sense != kSenseNone || !work) return outcome;
  if (immediate) {
    StartBusy();
  } else if (faults_.closeMs > 0) {
    // Writing a lead-in and a lead-out takes a real drive minutes; the host waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(faults_.closeMs));
  }
  return outcome;
}

}  // namespace kl::vdrive
