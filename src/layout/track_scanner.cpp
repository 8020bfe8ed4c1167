#include "layout/track_scanner.h"

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "layout/layout_texts.h"
#include "platform/second_core.h"
#include "platform/track_file.h"
#include "status/status_page.h"

namespace kl {

TrackChecker::TrackChecker(UiThread& ui, TStatusPage& status, const TTrackImageData& track,
                           int32_t progressSectors, int64_t grandTotal, int trackNumber)
    : StatusWorker(ui, status),
      status_(status),
      track_(track),
      grandTotal_(grandTotal),
      trackNumber_(trackNumber),
      done_(progressSectors) {}

TrackChecker::~TrackChecker() {
  WaitFor();
}

void TrackChecker::Execute() {
  try {
    CheckTrack();
  } catch (const std::exception& e) {
    status_.Log(ReadFailed(track_.FileName, e.what()));
    status_.SetError();
  }
  status_.ProgressSectors = static_cast<int32_t>(done_);
}

void TrackChecker::CheckTrack() {
  const bool audio = track_.Mode == TrackMode::kAudio;
  const std::string_view mode = TrackModeName(track_);
  const int bps = track_.SourceBPS;
  const int64_t size = track_.SizeInSectors;
  if (!audio && bps == kRawSectorSize) {
    status_.Log(CheckingLine(mode, bps, trackNumber_));
  }
  if (audio || bps < kRawSectorSize) {
    status_.Log(SkippingLine(mode, bps, trackNumber_));
    done_ += size;
    status_.ShowProgress(size, size, done_, grandTotal_, kTitleCheck);
    return;
  }

  TrackDataReader file;
  if (const auto failure = file.Open(track_)) {
    // A track that could not be looked at must not end as a clean scan.
    status_.Log(OpenForReadingFailed(failure->fileName, failure->reason));
    status_.SetError();
    done_ += size;
    return;
  }

  // Both cores take blocks in turn from a shared counter, each reading through a buffer of its
  // own small enough to stay in its cache. This thread logs the finished blocks in sector order
  // and reports progress, while the other core goes on with the next block.
  const int64_t blocks = (size + kCheckBlockSectors - 1) / kCheckBlockSectors;
  std::vector<BlockResult> results(static_cast<size_t>(blocks));
  // The next block to hand out: each core takes its blocks here, and nothing else is ordered
  // by it (a block's result is published by its own done flag).
  std::atomic<int64_t> nextBlock{0};
  // Set by either core on a read error or an exception: neither takes another block.
  std::atomic<bool> stop{false};
  auto blockSectors = [&](int64_t block) {
    return static_cast<int>(
        std::min<int64_t>(kCheckBlockSectors, size - block * kCheckBlockSectors));
  };
  // Blocks logged so far, for the other core to keep pace with.
  std::atomic<int64_t> loggedBlocks{0};
  auto ended = [&] { return stop.load(std::memory_order_relaxed) || status_.CancelRequested(); };
  auto claim = [&]() -> int64_t {
    if (ended()) return -1;
    const int64_t block = nextBlock.fetch_add(1, std::memory_order_relaxed);
    return block < blocks ? block : -1;
  };
  // The other core waits while it is far ahead of the log, so that the lines of a badly damaged
  // image never pile up in memory. This thread wakes it whenever the log moves on and when it
  // stops taking blocks itself (the end, a cancel, a read error, an exception): a cancel alone
  // reaches the waiting core through that second wake-up.
  std::mutex paceLock;  // orders the wake-ups with the waiting core's look at the counts
  std::condition_variable paceChanged;
  auto keepPace = [&] {
    std::unique_lock lock(paceLock);
    paceChanged.wait(lock, [&] {
      return ended() || nextBlock.load(std::memory_order_relaxed) >= blocks ||
             nextBlock.load(std::memory_order_relaxed) - loggedBlocks.load() <= kCheckBlocksAhead;
    });
  };
  auto wakePartner = [&] {
    // Taken after the change: the waiting core has either seen it or is asleep and is woken.
    { std::lock_guard lock(paceLock); }
    paceChanged.notify_all();
  };

  bool corrupt = false;
  bool halted = false;  // a read error or a cancel: no later block is logged or counted
  int64_t logged = 0;   // blocks logged, in order
  int64_t checked = 0;
  auto logFinished = [&] {
    while (!halted && logged < blocks &&
           results[static_cast<size_t>(logged)].done.load(std::memory_order_acquire)) {
      BlockResult& result = results[static_cast<size_t>(logged)];
      for (const std::string& line : result.lines) status_.Log(line);
      result.lines = {};
      corrupt = corrupt || result.fault;
      if (result.readError) {
        status_.Log(ReadFailed(result.readError->fileName, result.readError->reason));
        status_.SetError();
        halted = true;
        return;
      }
      // A cancel ends the check after the block at hand, which is logged but not counted;
      // blocks the other core finished meanwhile are dropped.
      if (status_.CancelRequested()) {
        halted = true;
        return;
      }
      const int count = blockSectors(logged++);
      loggedBlocks = logged;
      wakePartner();
      checked += count;
      done_ += count;
      status_.ShowProgress(checked, size, done_, grandTotal_, kTitleCheck);
    }
  };

  // This thread logs after each of its blocks; the other one keeps pace with the log.
  auto checkBlocks = [&](PrefaultedBuffer& buffer, bool logsHere) {
    try {
      for (;;) {
        if (!logsHere) keepPace();
        const int64_t block = claim();
        if (block < 0) break;
        BlockResult& result = results[static_cast<size_t>(block)];
        CheckRange(file, block * kCheckBlockSectors, blockSectors(block), buffer, result);
        if (result.readError) stop = true;  // nothing past an unreadable place is looked at
        result.done.store(true, std::memory_order_release);
        if (logsHere) logFinished();
      }
    } catch (...) {
      // The other side stops too: the partner would otherwise wait in keepPace for a log that
      // no longer moves, and RunBoth for the partner.
      stop = true;
      wakePartner();
      throw;
    }
    // The log moves no more: the partner, if it waits, must not wait for it.
    if (logsHere) wakePartner();
  };

  PrefaultedBuffer mine(kCheckReadBytes);
  PrefaultedBuffer theirs(mine.size());
  SecondCore partner;
  partner.RunBoth([&] { checkBlocks(theirs, false); }, [&] { checkBlocks(mine, true); });
  logFinished();  // the blocks the other core ended last
  if (corrupt) {
    status_.Log(kCorruptTrack);
    status_.SetError();
  }
}

void TrackChecker::CheckRange(const TrackDataReader& source, int64_t firstSector, int count,
                              PrefaultedBuffer& buffer, BlockResult& out) const {
  const bool mode1 = track_.Mode == TrackMode::kMode1;
  const bool mode2 = track_.Mode == TrackMode::kMode2;
  const int bps = track_.SourceBPS;
  // A store per sector into `out` would share its cache line's traffic with whatever lies next
  // to it; the verdict is kept here until the end.
  bool fault = false;
  for (int done = 0; done < count;) {
    const int n = std::min(kCheckReadBytes / bps, count - done);
    const int64_t sector = firstSector + done;
    // Sectors the track does not hold read as zeros, and fail as such.
    out.readError = source.ReadSectors(sector, n, buffer.data(), static_cast<size_t>(bps));
    if (out.readError) break;
    if (mode1 || mode2) {  // other data modes are read, but not checked
      for (int j = 0; j < n; ++j) {
        const uint8_t* data = buffer.data() + static_cast<size_t>(j) * bps;
        const auto number = static_cast<int32_t>(sector + j);
        const bool bad = mode1 ? CheckMode1Sector(data, number, out.lines)
                               : CheckMode2Sector(data, number, out.lines);
        fault = fault || bad;
      }
    }
    done += n;
  }
  out.fault = fault;
}

TTrackScanner::TTrackScanner(UiThread& ui, TStatusPage& status) : ui_(ui), status_(status) {}

void TTrackScanner::ScanTracks(std::function<void(bool visible)> hiddenForm,
                               const std::vector<LayoutRow>& rows, int64_t grandTotal) {
  if (Running()) return;
  rows_ = rows;
  grandTotal_ = grandTotal;
  status_.ProgressSectors = 0;
  status_.ResetFlags();
  status_.SetHiddenForm(std::move(hiddenForm));
  status_.SetOperation(kScanOperation);
  status_.HideWriteCache = true;
  status_.Show();
  std::vector<bool> selected;
  for (const LayoutRow& row : rows_) selected.push_back(row.selected);
  chain_.Start(
      std::move(selected),
      [this](size_t row) {
        return std::make_unique<TrackChecker>(ui_, status_, rows_[row].track,
                                              status_.ProgressSectors, grandTotal_,
                                              static_cast<int>(row) + 1);
      },
      [this] { return status_.CancelRequested(); }, [this] { Finish(); });
}

void TTrackScanner::Finish() {
  status_.Log("");
  const bool error = status_.ErrorOccurred();
  const bool cancelled = status_.CancelRequested();
  if (error) {
    status_.Log(kVerificationFailed);
    status_.Log(kVerificationRisk);
  }
  if (cancelled) status_.Log(kVerificationCancelled);
  if (!error && !cancelled) status_.Log(kVerificationComplete);
  status_.AllowClose();
}

}  // namespace kl
