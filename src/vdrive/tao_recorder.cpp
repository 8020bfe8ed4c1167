#include "vdrive/tao_recorder.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "formats/subchannel.h"
#include "vdrive/sector_build.h"
#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

constexpr int32_t kRunOutBlocks = 2;
constexpr int32_t kLinkBlocks = 5;  // link and four run-in blocks

}  // namespace

std::optional<int32_t> TaoRecorder::TrackStart() const {
  if (!recording_) return std::nullopt;
  return recording_->track.start;
}

std::optional<int32_t> TaoRecorder::Next() const {
  if (!recording_) return std::nullopt;
  return recording_->next;
}

std::optional<int32_t> TaoRecorder::NextWritable() const {
  const DiscState& disc = drive_.Disc();
  if (disc.Closed()) return std::nullopt;
  const bool afterTrack = simulatedEnd_ || disc.OpenTrackCount() > 0;
  if (!afterTrack) return disc.NextProgramStart() + kFirstPregapBlocks;
  // Audio tracks get the pause of the write parameters as their pregap, data tracks 150
  // blocks; either holds the link and run-in blocks.
  const int32_t pregap =
      (drive_.write.TrackMode() & 0x04) ? kFirstPregapBlocks : drive_.write.AudioPause();
  return simulatedEnd_.value_or(disc.tracks.empty() ? 0 : disc.tracks.back().end) + pregap;
}

bool TaoRecorder::StartTrack(const Recording& recording, int32_t lba, Outcome& outcome) {
  const DiscTrack& track = recording.track;
  // In pieces: an audio pause may be set to minutes.
  constexpr int32_t kPiece = 256;
  slots_.resize(static_cast<size_t>(kPiece) * kSlotSize);
  for (int32_t from = track.first + track.headUnreadable; from < lba; from += kPiece) {
    const int32_t n = std::min(kPiece, lba - from);
    for (int32_t k = 0; k < n; ++k) {
      uint8_t* slot = slots_.data() + static_cast<size_t>(k) * kSlotSize;
      const int32_t at = from + k;
      CompleteSector(ZeroFormOf(track.data), nullptr, at, drive_.write.SubHeader(), slot);
      QFrame q;
      PositionQ(track.control, track.number, 0, lba - 1 - at, at, q);
      InterleaveSubchannel(q, true, slot + kMainSize);
    }
    if (drive_.StoreSlots(from, slots_, n)) {
      outcome = FailAt(kSenseWriteError, from);
      return true;
    }
  }
  return false;
}

Outcome TaoRecorder::Write(const ScsiRequest& request, int32_t lba, uint32_t count) {
  const DiscState& disc = drive_.Disc();
  const BlockTypeInfo* type = FindTaoBlockType(drive_.write.BlockType());
  if (!type) return Fail(kSenseCommandSequence);
  const std::optional<int32_t> expected = recording_ ? recording_->next : NextWritable();
  if (!expected || lba != *expected) return FailAt(kSenseInvalidWriteAddress, lba);
  // The track's run-out must fit on the disc too.
  if (static_cast<int64_t>(lba) + count + kRunOutBlocks > drive_.WritableEnd()) {
    return FailAt(kSenseLbaOutOfRange, lba);
  }
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(type->size);
  if (const std::optional<Outcome> refused = WriteDataMismatch(request, bytes)) return *refused;
  if (const std::optional<Outcome> fault = drive_.WriteFaultIn(lba, count)) return *fault;

  if (!recording_) {
    // The first WRITE starts the track: link and run-in blocks, then the pregap the drive
    // makes itself.
    Recording recording;
    recording.test = drive_.write.TestWrite();
    recording.next = lba;
    DiscTrack& track = recording.track;
    const bool firstInSession = disc.OpenTrackCount() == 0;
    track.number = disc.tracks.empty() ? 1 : disc.tracks.back().number + 1;
    track.session = disc.OpenSession();
    track.control = drive_.write.TrackMode();
    track.data = TrackDataOf(type->form);
    track.first = firstInSession ? disc.NextProgramStart() : disc.tracks.back().end;
    track.start = lba;
    track.headUnreadable = firstInSession ? 0 : std::min(kLinkBlocks, lba - track.first);
    track.tao = true;
    Outcome failed;
    if (!recording.test && StartTrack(recording, lba, failed)) return failed;
    recording_ = recording;
  }

  if (!recording_->test) {
    const DiscTrack& track = recording_->track;
    slots_.resize(static_cast<size_t>(count) * kSlotSize);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t* slot = slots_.data() + static_cast<size_t>(i) * kSlotSize;
      const int32_t at = lba + static_cast<int32_t>(i);
      CompleteSector(type->form, request.buffer + static_cast<size_t>(i) * type->size, at,
                     drive_.write.SubHeader(), slot);
      QFrame q;
      PositionQ(track.control, track.number, 1, at - track.start, at, q);
      InterleaveSubchannel(q, false, slot + kMainSize);
    }
    if (drive_.StoreSlots(lba, slots_, static_cast<int32_t>(count))) {
      return FailAt(kSenseWriteError, lba);
    }
  }
  recording_->next += static_cast<int32_t>(count);
  return Moved(bytes);
}

Outcome TaoRecorder::FinishTrack() {
  if (!recording_) return {};
  const Recording recording = *recording_;
  recording_.reset();
  // A track shorter than four seconds breaks the Orange Book: this recorder, like many, will not
  // close it (in simulation neither).
  const int minTrackBlocks = drive_.faults.minTrackBlocks;
  if (minTrackBlocks > 0 && recording.next - recording.track.start < minTrackBlocks) {
    return Fail(kSenseCommandSequence);
  }
  if (recording.test) {
    if (drive_.faults.testWriteAdvances) simulatedEnd_ = recording.next + kRunOutBlocks;
    drive_.TrackEnded();
    return {};
  }
  // Two run-out blocks end the track; they belong to it and cannot be read.
  DiscTrack track = recording.track;
  track.end = recording.next + kRunOutBlocks;
  track.tailUnreadable = kRunOutBlocks;
  DiscState next = drive_.Disc();
  next.tracks.push_back(track);
  Outcome committed = drive_.Commit(next);
  if (committed.sense == kSenseNone) drive_.TrackEnded();
  return committed;
}

Outcome TaoRecorder::Close(const ScsiRequest& request, bool otherRecording) {
  const bool immediate = (request.cdb[1] & 0x01) != 0;
  const uint8_t function = request.cdb[2] & 0x07;
  if (function != 1 && function != 2) return Fail(kSenseInvalidFieldInCdb);
  const DriveFaults& faults = drive_.faults;
  const std::optional<TSenseInfo>& failure =
      function == 1 ? faults.closeTrackFailure : faults.closeSessionFailure;
  if (failure) return Fail(*failure);
  if (drive_.Disc().Closed() || otherRecording) return Fail(kSenseCommandSequence);
  const bool test = recording_ ? recording_->test : drive_.write.TestWrite();
  bool work = recording_.has_value();
  Outcome outcome = FinishTrack();
  if (function == 2 && outcome.sense == kSenseNone) {
    if (test) {
      simulatedEnd_.reset();
    } else if (drive_.Disc().OpenTrackCount() == 0) {
      return Fail(kSenseCommandSequence);
    } else {
      // The lead-in gets the TOC of the session's tracks, the lead-out follows the last one.
      const DiscState& disc = drive_.Disc();
      DiscState next = disc;
      next.sessions.push_back({disc.OpenSession(), disc.tracks.back().end,
                               drive_.write.SessionFormat(), drive_.write.MultiSession()});
      outcome = drive_.Commit(next);
      work = true;
    }
  }
  if (outcome.sense != kSenseNone || !work) return outcome;
  if (immediate) {
    drive_.StartBusy(function == 2 ? kSenseOperationInProgress : kSenseLongWriteInProgress);
  } else if (faults.closeMs > 0) {
    // Writing a lead-in and a lead-out takes a real drive minutes; the host waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(faults.closeMs));
  }
  return outcome;
}

}  // namespace kl::vdrive
