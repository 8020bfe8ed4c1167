#include "layout/track_scanner.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#include "formats/calculations.h"
#include "formats/edc_ecc.h"
#include "layout/layout_texts.h"
#include "layout/track_file.h"
#include "recording/status_page.h"

namespace kl {

TrackChecker::TrackChecker(UiThread& ui, TStatusPage& status, const TTrackImageData& track,
                           int32_t progressSectors, int64_t grandTotal, int trackNumber)
    : WorkerThread(ui),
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
  const std::string& mode = track_.Mode;
  const int bps = track_.SourceBPS;
  const int64_t size = track_.SizeInSectors;
  if (mode != kModeAudio && bps == kRawSectorSize) {
    status_.Log(CheckingLine(mode, bps, trackNumber_));
  }
  if (mode == kModeAudio || bps < kRawSectorSize) {
    status_.Log(SkippingLine(mode, bps, trackNumber_));
    done_ += size;
    status_.ShowProgress(size, size, done_, grandTotal_, kTitleCheck);
    return;
  }

  TrackFile file = TrackFile::OpenForReading(track_.FileName);
  if (!file.IsOpen()) {
    // A track that could not be looked at must not end as a clean scan.
    status_.Log(OpenForReadingFailed(track_.FileName, ErrnoText()));
    status_.SetError();
    done_ += size;
    return;
  }
  posix_fadvise(file.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

  // One buffer per core, each small enough to stay in that core's cache while it is checked.
  std::vector<uint8_t> first(static_cast<size_t>(kCheckReadSectors) * bps);
  std::vector<uint8_t> second(first.size());
  const bool twoCores = std::thread::hardware_concurrency() > 1;
  bool corrupt = false;
  int64_t checked = 0;
  while (checked < size) {
    const int count = static_cast<int>(std::min<int64_t>(kCheckBlockSectors, size - checked));
    // The second half of the region goes to another core; its lines are logged after the
    // first half's, so the log stays in sector order.
    const bool halves = twoCores && count >= 2 * kCheckReadSectors;
    const int split = count / 2;
    RangeResult low;
    RangeResult high;
    bool checkedHere = false;
    if (halves) {
      try {
        std::jthread helper(
            [&] { CheckRange(file.Fd(), checked + split, count - split, second, high); });
        CheckRange(file.Fd(), checked, split, first, low);
        helper.join();
        checkedHere = true;
      } catch (const std::system_error&) {
        // No thread to be had: this core checks it all.
        low = RangeResult{};
        high = RangeResult{};
      }
    }
    if (!checkedHere) CheckRange(file.Fd(), checked, count, first, low);
    for (const RangeResult* part : {&low, &high}) {
      for (const std::string& line : part->lines) status_.Log(line);
      corrupt = corrupt || part->fault;
    }
    if (low.readError != 0 || high.readError != 0) {
      const int error = low.readError != 0 ? low.readError : high.readError;
      status_.Log(ReadFailed(track_.FileName, std::strerror(error)));
      status_.SetError();
      break;
    }
    if (status_.CancelRequested()) break;
    checked += count;
    done_ += count;
    status_.ShowProgress(checked, size, done_, grandTotal_, kTitleCheck);
  }
  file.Close();
  if (corrupt) {
    status_.Log(kCorruptTrack);
    status_.SetError();
  }
}

void TrackChecker::CheckRange(int fd, int64_t firstSector, int count, std::vector<uint8_t>& buffer,
                              RangeResult& out) const {
  const bool mode1 = track_.Mode == kModeMode1;
  const bool mode2 = track_.Mode == kModeMode2;
  const int bps = track_.SourceBPS;
  for (int done = 0; done < count;) {
    const int n = std::min(kCheckReadSectors, count - done);
    const int64_t sector = firstSector + done;
    const size_t bytes = static_cast<size_t>(n) * bps;
    const int64_t got = ReadAt(fd, buffer.data(), bytes, track_.StartOffset + sector * bps);
    if (got < 0) {
      out.readError = errno;
      return;
    }
    // Sectors the file does not hold read as zeros, and fail as such.
    std::memset(buffer.data() + got, 0, bytes - static_cast<size_t>(got));
    if (mode1 || mode2) {  // other data modes are read, but not checked
      for (int j = 0; j < n; ++j) {
        const uint8_t* data = buffer.data() + static_cast<size_t>(j) * bps;
        const auto number = static_cast<int32_t>(sector + j);
        const bool fault = mode1 ? CheckMode1Sector(data, number, out.lines)
                                 : CheckMode2Sector(data, number, out.lines);
        out.fault = out.fault || fault;
      }
    }
    done += n;
  }
}

TTrackScanner::TTrackScanner(UiThread& ui, TStatusPage& status) : ui_(ui), status_(status) {}

TTrackScanner::~TTrackScanner() {
  *alive_ = false;
  checker_.reset();
}

void TTrackScanner::ScanTracks(std::function<void(bool visible)> hiddenForm,
                               const std::vector<LayoutRow>& rows, int64_t grandTotal) {
  if (running_) return;
  rows_ = rows;
  grandTotal_ = grandTotal;
  status_.ProgressSectors = 0;
  status_.ResetFlags();
  status_.SetHiddenForm(std::move(hiddenForm));
  status_.SetOperation(kScanOperation);
  status_.HideWriteCache = true;
  status_.Show();
  running_ = true;
  index_ = 0;
  SkipUnselected();
  // Nothing selected: the scan ends at once rather than leaving the window without its OK.
  if (!StartTrackCheck()) Finish();
}

bool TTrackScanner::StartTrackCheck() {
  if (index_ >= rows_.size()) return false;
  checker_ =
      std::make_unique<TrackChecker>(ui_, status_, rows_[index_].track, status_.ProgressSectors,
                                     grandTotal_, static_cast<int>(index_) + 1);
  std::weak_ptr<bool> alive = alive_;
  checker_->SetOnTerminate([this, alive] {
    if (auto living = alive.lock(); living && *living) TrackCheckEnded();
  });
  ++index_;
  checker_->Start();
  return true;
}

void TTrackScanner::TrackCheckEnded() {
  checker_.reset();
  SkipUnselected();
  if (index_ < rows_.size() && !status_.CancelRequested()) {
    StartTrackCheck();
    return;
  }
  Finish();
}

void TTrackScanner::SkipUnselected() {
  while (index_ < rows_.size() && !rows_[index_].selected) ++index_;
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
  running_ = false;
  status_.AllowClose();
}

}  // namespace kl
