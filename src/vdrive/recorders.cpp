/*
 * Passes each writing command to the track-at-once, session-at-once or raw recorder and plays the
 * faults set for the drive on the way. WRITE picks the recorder by the current write type and
 * refuses while another one is active, so two recordings never mix. SYNCHRONIZE CACHE instead
 * finishes whichever is active, whatever the write type is by then.
 */
#include "vdrive/recorders.h"

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/file_io.h"

#include "vdrive/sense.h"

namespace kl::vdrive {

namespace {

// Makes the pause file and waits until someone takes it away. The pause is one drive's: a
// drive that finds the file made already (another program's drive is paused) goes on. A pause
// nobody ends still ends, after ten minutes, so that a forgotten one does not hold the drive for
// ever.
void PauseUntilReleased(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / kPauseFileName;
  // O_EXCL makes the check and the creation one step, so only one drive wins the file. The
  // descriptor is closed at once, as only the file's existence matters.
  if (!UniqueFd(open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)).IsOpen()) return;
  std::error_code ec;
  // 60000 waits of 10 ms make the ten minutes.
  for (int i = 0; i < 60000 && std::filesystem::exists(file, ec); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

Outcome Recorders::Write(const ScsiRequest& request, int32_t lba, uint32_t count) {
  const DiscState& disc = drive_.Disc();
  if (disc.medium == Medium::kPressed) return Fail(kSenseCannotWriteMedium);
  if (disc.Closed()) return FailAt(kSenseInvalidWriteAddress, lba);
  if (count == 0) return {};
  // A full buffer: the host waits and sends the same WRITE again.
  if (const int every = drive_.faults.writeBusyEvery; every > 0 && ++writesSinceBusy_ >= every) {
    // Starting the count again lets the repeated WRITE through: with 3, the third WRITE is refused
    // and its repeat counts as the first. With 1, every WRITE is refused.
    writesSinceBusy_ = 0;
    return Fail(kSenseLongWriteInProgress);
  }
  if (drive_.faults.writeMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(drive_.faults.writeMs));
  }
  if (const std::optional<int32_t> pause = drive_.faults.pauseWriteLba;
      pause && *pause >= lba && *pause - lba < static_cast<int64_t>(count)) {
    // Cleared before the wait, so the pause happens once.
    drive_.faults.pauseWriteLba.reset();
    PauseUntilReleased(drive_.dir);
  }
  switch (drive_.write.Type()) {
    case WriteType::kTrackAtOnce:
      if (sao_.Active() || raw_.Active()) return Fail(kSenseCommandSequence);
      return tao_.Write(request, lba, count);
    case WriteType::kSessionAtOnce:
      if (tao_.Active() || raw_.Active()) return Fail(kSenseCommandSequence);
      return sao_.Write(request, lba, count);
    case WriteType::kRaw:
      if (tao_.Active() || sao_.Active()) return Fail(kSenseCommandSequence);
      return raw_.Write(request, lba, count);
    default:
      return Fail(kSenseCommandSequence);
  }
}

Outcome Recorders::SendCueSheet(const ScsiRequest& request) {
  return sao_.SendCueSheet(request, tao_.Active() || raw_.Active());
}

Outcome Recorders::SynchronizeCache(const ScsiRequest& request) {
  const bool immediate = (request.cdb[1] & 0x02) != 0;
  if (drive_.faults.syncCacheFailure) {
    Abandon();
    return Fail(*drive_.faults.syncCacheFailure);
  }
  if (const std::optional<TSenseInfo> once = drive_.faults.syncCacheFailureOnce) {
    drive_.faults.syncCacheFailureOnce.reset();
    Abandon();
    return Fail(*once);
  }
  // A session-at-once recording counts here only once Started, while the dispatch below goes by
  // Active. One that is active but not started is still finished, yet sets off no busy spell.
  const bool recording = tao_.Active() || sao_.Started() || raw_.Active();
  // The recording test comes first, so a SYNCHRONIZE CACHE with nothing to finish does not use up
  // the fault.
  if (recording && QuietFailure(FaultPoint::kSyncCache)) {
    if (immediate) drive_.StartBusy(kSenseLongWriteInProgress);
    return {};
  }
  Outcome outcome;
  if (tao_.Active()) {
    outcome = tao_.FinishTrack();
  } else if (sao_.Active()) {
    outcome = sao_.Finish();
  } else if (raw_.Active()) {
    outcome = raw_.Finish();
  }
  // Only a finish that succeeded leaves the drive busy; a failure is reported at once.
  if (immediate && recording && outcome.sense == kSenseNone)
    drive_.StartBusy(kSenseLongWriteInProgress);
  return outcome;
}

Outcome Recorders::CloseTrackSession(const ScsiRequest& request) {
  // The fault stays armed while a session-at-once or raw recording is active; that case goes
  // straight to the track-at-once recorder's Close, which is told of it.
  if (!sao_.Active() && !raw_.Active() && QuietFailure(FaultPoint::kClose)) {
    if ((request.cdb[1] & 0x01) != 0) drive_.StartBusy(kSenseOperationInProgress);
    return {};
  }
  return tao_.Close(request, sao_.Active() || raw_.Active());
}

// Fires once at the chosen point: the recording is dropped, and the caller then answers success.
bool Recorders::QuietFailure(FaultPoint point) {
  if (drive_.faults.quietFailureOn != point) return false;
  drive_.faults.quietFailureOn.reset();
  Abandon();
  return true;
}

// Gives the start and next writable address for the current write type. An active recorder's own
// position wins; otherwise the address follows from where the next track would start.
WritableTrack Recorders::NextTrack() const {
  const int32_t start = tao_.TrackStart().value_or(tao_.NextWritable().value_or(0));
  switch (drive_.write.Type()) {
    case WriteType::kSessionAtOnce: {
      // Session-at-once writes the pregap too, so its first address lies before the track start.
      const int32_t next = sao_.Next().value_or(start - kFirstPregapBlocks);
      const bool pregapStart = drive_.faults.saoTrackStartPregap && drive_.Disc().Blank();
      return {pregapStart ? kFirstSlotLba : start, next};
    }
    case WriteType::kRaw: {
      const DiscState& disc = drive_.Disc();
      // Raw writing supplies its own lead-in, so on a blank disc it begins there.
      return {start, raw_.Next().value_or(disc.Blank() ? disc.NextLeadInStart() : start)};
    }
    default:
      return {start, tao_.Next().value_or(start)};
  }
}

void Recorders::Abandon() {
  tao_.Abandon();
  sao_.Abandon();
  raw_.Abandon();
}

void Recorders::Eject() {
  Abandon();
  // Abandon alone keeps the track-at-once recorder's simulation state; it must go when the disc
  // leaves.
  tao_.ForgetSimulation();
}

}  // namespace kl::vdrive
