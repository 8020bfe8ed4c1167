#include "vdrive/sao_recorder.h"

#include <algorithm>

#include "formats/byte_order.h"
#include "formats/subchannel.h"
#include "vdrive/sector_build.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

std::optional<int32_t> SaoRecorder::Next() const {
  if (!recording_) return std::nullopt;
  return recording_->next;
}

Outcome SaoRecorder::SendCueSheet(const ScsiRequest& request, bool otherRecording) {
  const uint8_t* cdb = request.cdb.data();
  const size_t size = LoadBe24(cdb + 6);
  const DiscState& disc = drive_.Disc();
  const DriveFaults& faults = drive_.faults;
  if (faults.cueSheetFailure) return Fail(*faults.cueSheetFailure);
  if (disc.medium == Medium::kPressed) return Fail(kSenseCannotWriteMedium);
  if (drive_.write.Type() != WriteType::kSessionAtOnce || !disc.Blank() || otherRecording) {
    return Fail(kSenseCommandSequence);
  }
  if (size == 0 || size % 8 != 0 || size > kMaxCueSheetBytes) {
    return Fail(kSenseParameterListLength);
  }
  if (!CanTakeData(request, size)) return TransportError();
  // Like the recorders that overburn, the drive takes a sheet longer than the disc promises to
  // hold: the WRITE that runs past its end fails instead, and the lead-in is burnt by then.
  CuePlan plan;
  const TSenseInfo verdict = ParseCueSheet(request.buffer, size, kLastProgramLba,
                                           faults.minTrackBlocks, plan, faults.refuseEmptyPregap);
  Outcome outcome = Moved(size);
  outcome.sense = verdict;
  if (verdict == kSenseNone) {
    recording_ = Recording{std::move(plan), kFirstSlotLba, 0, drive_.write.TestWrite()};
  }
  return outcome;
}

Outcome SaoRecorder::Write(const ScsiRequest& request, int32_t lba, uint32_t count) {
  if (!recording_) return Fail(kSenseCommandSequence);
  Recording& recording = *recording_;
  const CuePlan& plan = recording.plan;
  if (lba != recording.next || static_cast<int64_t>(lba) + count > plan.leadOut) {
    return FailAt(kSenseInvalidWriteAddress, lba);
  }
  if (const int32_t end = drive_.WritableEnd(); static_cast<int64_t>(lba) + count > end) {
    return FailAt(kSenseLbaOutOfRange, std::max(lba, end));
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
    if (size != firstSize && !drive_.faults.writeAcrossBlockSizes) {
      return Fail(kSenseInvalidFieldInCdb);
    }
    bytes += static_cast<size_t>(size);
  }
  if (const std::optional<Outcome> refused = WriteDataMismatch(request, bytes)) return *refused;
  if (const std::optional<Outcome> fault = drive_.WriteFaultIn(lba, count)) return *fault;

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
      CompleteSector(current.form, current.hostBytes > 0 ? host : nullptr, at,
                     drive_.write.SubHeader(), slot);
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
    if (drive_.StoreSlots(lba, slots_, static_cast<int32_t>(count))) {
      return FailAt(kSenseWriteError, lba);
    }
  }
  for (uint32_t i = 0; i < count; ++i) {
    while (plan.regions[recording.region].end <= lba + static_cast<int32_t>(i)) {
      ++recording.region;
    }
  }
  recording.next += static_cast<int32_t>(count);
  return Moved(bytes);
}

Outcome SaoRecorder::Finish() {
  // Nothing written yet: nothing to do, and the cue sheet stays in force.
  if (!Started()) return {};
  const Recording recording = std::move(*recording_);
  recording_.reset();
  if (recording.test) return {};
  // The drive has burnt a lead-in promising more than it got: the disc is lost.
  if (recording.next < recording.plan.leadOut) return drive_.Spoil(kSenseCommandSequence);
  DiscState next = drive_.Disc();
  const int session = next.OpenSession();
  for (DiscTrack track : recording.plan.tracks) {
    track.session = session;
    next.tracks.push_back(track);
  }
  next.sessions.push_back(
      {session, recording.plan.leadOut, drive_.write.SessionFormat(), drive_.write.MultiSession()});
  return drive_.Commit(next);
}

}  // namespace kl::vdrive
