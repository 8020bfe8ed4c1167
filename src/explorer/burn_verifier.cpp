/*
 * Checks a burned disc against the images it came from, on a worker thread. Execute finds where
 * the burned tracks start, adds up the sectors to check and runs VerifyTrack on one track after
 * another. For each request that method reads the disc into one buffer and the expected content
 * into another, and Compare matches them sector by sector. The counters run over the whole disc,
 * so differences do not end the check, while a failed read or a cancel does.
 */
#include "explorer/burn_verifier.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "explorer/ripper_reads.h"
#include "explorer/toc_parser.h"
#include "formats/calculations.h"
#include "recording/expected_sectors.h"
#include "recording/verify_texts.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {
namespace {

// The whole raw sectors that fit one read buffer; the division drops any remainder.
constexpr int32_t kSectorsPerRequest = kReadBufferBytes / kRawSectorSize;

}  // namespace

BurnVerifier::BurnVerifier(UiThread& ui, TStatusPage& status, UiServices& boxes, ScsiContext scsi,
                           BurnedDisc disc)
    : StatusWorker(ui, status),
      status_(status),
      boxes_(boxes),
      scsi_(scsi),
      disc_(std::move(disc)),
      read_(kReadBufferBytes),
      expected_(kReadBufferBytes) {}

BurnVerifier::~BurnVerifier() {
  // The thread uses this object's buffers and counters, so it must have ended before they are
  // destroyed.
  WaitFor();
}

std::vector<int32_t> BurnVerifier::TrackStarts() {
  std::array<uint8_t, kTocBufferSize> buffer{};
  const ScsiResult read = ReadTOC(scsi_, disc_.drive.HaId, disc_.drive.Target, TocFormat::kToc,
                                  false, false, buffer, 0);
  boxes_.Show(NoticeBoxes(read));
  if (read.failed()) return {};
  const TocParse toc = ParseTocAnswer(TocAnswerBytes(buffer, read.transferred), 1, false);
  // The recording's tracks are the disc's last ones.
  if (!toc || toc->rows.size() < disc_.tracks.size()) return {};
  std::vector<int32_t> starts;
  // With five TOC rows and two burned tracks the loop takes rows 3 and 4, counted from zero. The
  // size check above keeps the subtraction from wrapping around.
  for (size_t i = toc->rows.size() - disc_.tracks.size(); i < toc->rows.size(); ++i) {
    starts.push_back(toc->rows[i].StartLBA);
  }
  return starts;
}

void BurnVerifier::Execute() {
  status_.Log(kLogVerifying);
  status_.SetBar(StatusBar::kTrack, 0);
  status_.SetBar(StatusBar::kTotal, 0);
  const std::vector<int32_t> starts = TrackStarts();
  // The test for no tracks is needed on its own: both lists would be empty, match in size and end
  // as "all equal".
  if (disc_.tracks.empty() || starts.size() != disc_.tracks.size()) {
    status_.Log(kLogVerifyNoToc);
    status_.SetError();
    return;
  }
  // The total is known before the first read, so the overall progress has a fixed end.
  for (const TTrackImageData& track : disc_.tracks) {
    total_ += VerifiedPartOf(track, disc_.method).count;
  }
  for (size_t i = 0; i < disc_.tracks.size(); ++i) {
    // A track that differs lets the loop go on, so the final line counts the differences of all
    // tracks. A cancel ends the check without setting the error flag.
    switch (VerifyTrack(i, starts[i])) {
      case End::kFailed:
        status_.SetError();
        return;
      case End::kCancelled:
        status_.Log(kLogVerifyCancelled);
        return;
      case End::kEqual:
      case End::kDiffer:
        break;
    }
  }
  if (differing_ == 0) {
    status_.Log(VerifyEqualLine(done_));
    return;
  }
  status_.Log(VerifyDifferenceLine(firstDifference_, differing_));
  status_.SetError();
}

BurnVerifier::End BurnVerifier::VerifyTrack(size_t index, int32_t start) {
  const TTrackImageData& track = disc_.tracks[index];
  const VerifiedPart part = VerifiedPartOf(track, disc_.method);
  status_.SetCaption(StatusCaption::kTrackProgress,
                     std::string(kCaptionVerifyingTrack) + std::to_string(index + 1));
  ExpectedSectors expected;
  // Open, like Read and ReadBack below, returns true on failure.
  if (expected.Open(track, part)) {
    status_.Log(VerifyImageErrorLine(expected.FailureLine()));
    return End::kFailed;
  }
  // The counter covers all tracks, so this track differs only if the count grew since here.
  const int64_t differingBefore = differing_;
  int64_t lba = int64_t{start} + part.lbaOffset;
  for (int32_t done = 0; done < part.count;) {
    if (status_.CancelRequested()) return End::kCancelled;
    // The last request is shortened to what is left: with 5 sectors remaining and room for 20, it
    // asks for 5.
    const int32_t count = std::min(
        BlocksPerTransfer(disc_.drive, kSectorsPerRequest, kRawSectorSize), part.count - done);
    if (ReadBack(lba, count)) return End::kFailed;
    if (expected.Read(expected_.data(), count, static_cast<int32_t>(lba))) {
      status_.Log(VerifyImageErrorLine(expected.FailureLine()));
      return End::kFailed;
    }
    Compare(lba, count);
    lba += count;
    done += count;
    done_ += count;
    status_.ShowProgress(done, part.count, done_, total_, kTitleVerify);
  }
  return differing_ == differingBefore ? End::kEqual : End::kDiffer;
}

bool BurnVerifier::ReadBack(int64_t lba, int32_t count) {
  const TDriveData& drive = disc_.drive;
  // The success of the large request is reported as false, meaning no failure.
  if (ReadRawSectors(scsi_, boxes_, drive.HaId, drive.Target, lba, count, read_).ok()) {
    return false;
  }
  // As the rippers do: the request again sector by sector, each tried several times, so that a
  // sector a retry recovers is compared and only one that stays unreadable fails the check.
  for (int32_t k = 0; k < count; ++k) {
    // Each sector goes to the place it would have had in the large request, so Compare finds the
    // same layout either way.
    const std::span<uint8_t> one(read_.data() + static_cast<size_t>(k) * kRawSectorSize,
                                 kRawSectorSize);
    const ScsiResult read =
        ReadRawSectorRetried(scsi_, boxes_, drive.HaId, drive.Target, lba + k, one, nullptr);
    if (read.failed()) {
      status_.Log(
          VerifyReadErrorLine(lba + k, SenseHexText(read.sense), SenseDescription(read.sense)));
      return true;
    }
  }
  return false;
}

void BurnVerifier::Compare(int64_t lba, int32_t count) {
  for (int32_t k = 0; k < count; ++k) {
    const size_t at = static_cast<size_t>(k) * kRawSectorSize;
    if (std::memcmp(read_.data() + at, expected_.data() + at, kRawSectorSize) == 0) continue;
    // Set only while no difference has been counted on the whole disc. If sectors 1001 and 1002
    // are the first to differ, this stays 1001 and the count becomes 2.
    if (differing_ == 0) firstDifference_ = lba + k;
    ++differing_;
  }
}

}  // namespace kl
