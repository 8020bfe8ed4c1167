#include "layout/bin_chunker.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "formats/calculations.h"
#include "formats/windows_wav.h"
#include "layout/layout_texts.h"
#include "layout/read_ahead.h"
#include "platform/file_io.h"
#include "platform/ui_services.h"
#include "status/status_page.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

constexpr int kWavSampleRate = 44100;
constexpr uint16_t kWavBits = 16;

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::string ChunkOutputName(const std::string& baseName, int trackNumber, std::string_view mode,
                            int outputBps, const std::string& extension) {
  const fs::path base(baseName);
  std::string stem = base.filename().string();
  stem = stem.substr(0, stem.find('.'));
  char number[16];
  std::snprintf(number, sizeof number, "%.2d", trackNumber);
  const std::string file =
      stem + " T" + number + " " + std::string(mode) + " " + std::to_string(outputBps) + extension;
  return base.has_parent_path() ? (base.parent_path() / file).string() : file;
}

// ---- one track ----

TrackChunker::TrackChunker(UiThread& ui, TStatusPage& status, UiServices& services,
                           const TTrackImageData& track, int32_t progressSectors,
                           int64_t grandTotal, std::string baseName, const ChunkerOptions& options,
                           int trackNumber)
    : StatusWorker(ui, status),
      status_(status),
      services_(services),
      track_(track),
      grandTotal_(grandTotal),
      baseName_(std::move(baseName)),
      options_(options),
      trackNumber_(trackNumber),
      done_(progressSectors) {}

TrackChunker::~TrackChunker() {
  WaitFor();
}

void TrackChunker::Execute() {
  try {
    ConvertTrack();
  } catch (const std::exception& e) {
    status_.Log(WriteFailed(baseName_, e.what()));
    status_.SetError();
  }
  status_.ProgressSectors = static_cast<int32_t>(done_);
}

void TrackChunker::ConvertTrack() {
  const std::string_view mode = TrackModeName(track_);
  const int bps = track_.SourceBPS;
  const bool mode1 = track_.Mode == TrackMode::kMode1;
  const bool mode2 = track_.Mode == TrackMode::kMode2;
  const bool raw = (mode1 && !options_.mode1Cooked) || (mode2 && !options_.mode2Cooked);
  int outputBps = kRawSectorSize;
  if (!raw) Synchronize([&] { outputBps = GetFileSectorSizefromMode(track_, services_); });
  const bool audio = track_.Mode == TrackMode::kAudio;
  const bool wav = audio && options_.audioWav;
  const std::string extension = !audio ? ".iso" : (wav ? ".wav" : ".pcm");
  const std::string name = ChunkOutputName(baseName_, trackNumber_, mode, outputBps, extension);

  TrackDataReader source;
  if (const auto failure = source.Open(track_)) {
    // Without a line of its own the extraction would end as complete, one file short.
    status_.Log(OpenForReadingFailed(failure->fileName, failure->reason));
    status_.SetError();
    return;
  }
  status_.Log(ConvertingLine(mode, bps, trackNumber_, outputBps));

  // Sync and header go when a data track is cooked from raw sectors.
  const int skip = (mode1 || mode2) && !raw && bps >= kRawSectorSize ? 16 : 0;
  // Checked before the output is touched: an earlier file of that name is worth keeping when
  // nothing can be written in its place.
  if ((raw && bps < kRawSectorSize) || skip + outputBps > bps) {
    status_.Log(kUncookError);
    status_.SetError();
    return;
  }
  if (SameFile(track_.FileName, name)) {
    status_.Log(OutputIsSource(name));
    status_.SetError();
    return;
  }
  // Written under a temporary name and named only once whole: a conversion cut short never
  // shows under the track's name, and a file of that name stays as it was until then.
  FileReplacement output(name);
  if (!output.IsOpen()) {
    status_.Log(CreateFailed(name, ErrnoText()));
    status_.SetError();
    return;
  }

  Outcome outcome = Outcome::kComplete;
  int64_t outputStart = 0;
  if (wav) {
    // The header declares what follows it: every sector, cut to the output's size.
    const int64_t dataSize = int64_t{track_.SizeInSectors} * outputBps;
    if (WriteWavHeader(output.Fd(),
                       BuildWavHeader(kWavSampleRate, kWavBits, static_cast<int32_t>(dataSize)))) {
      status_.Log(WriteFailed(name, ErrnoText()));
      status_.SetError();
      outcome = Outcome::kFailed;
    }
    outputStart = kWavHeaderSize;
  }
  if (outcome == Outcome::kComplete) {
    try {
      outcome =
          CopyThroughBuffer(source, output.Fd(), CopyPlan{outputStart, outputBps, skip}, name);
    } catch (const std::exception& e) {
      // Handled here rather than in Execute, so that the partial file still goes below.
      status_.Log(WriteFailed(name, e.what()));
      status_.SetError();
      outcome = Outcome::kFailed;
    }
  }
  // A cancel that came after the last sector was written leaves a whole file, which is placed;
  // a failed flush is not (its delayed write may have lost any of the sectors).
  const bool whole = outcome == Outcome::kComplete ||
                     (outcome == Outcome::kCancelled && written_ >= track_.SizeInSectors);
  if (whole && output.Commit()) {
    status_.Log(WriteFailed(name, ErrnoText()));
    status_.SetError();
    outcome = Outcome::kFailed;
  }
  // A cancelled or failed track leaves no partial file behind to be taken for a whole one: its
  // temporary file goes with `output`.
  if (outcome == Outcome::kFailed || !whole) status_.Log(DeletedLine(name));
}

TrackChunker::Outcome TrackChunker::CopyThroughBuffer(const TrackDataReader& source, int outputFd,
                                                      const CopyPlan& plan,
                                                      const std::string& name) {
  const int bps = track_.SourceBPS;
  const int64_t size = track_.SizeInSectors;
  // The next piece is read on the other core while this one is cut and written.
  SectorReadAhead reader(source, converted_, bps, size - converted_, kChunkReadSectors);
  int64_t outOffset = plan.outputStart + converted_ * plan.outputBps;
  int blockSectors = 0;
  for (SectorReadAhead::Piece piece = reader.Next(); piece.sectors > 0; piece = reader.Next()) {
    if (piece.error) {
      status_.Log(ReadFailed(piece.error->fileName, piece.error->reason));
      status_.SetError();
      return Outcome::kFailed;
    }
    // Cut in place: each output sector lies at or before the bytes it comes from.
    for (int j = 0; j < piece.sectors && (plan.skip != 0 || plan.outputBps != bps); ++j) {
      std::memmove(piece.data + static_cast<size_t>(j) * plan.outputBps,
                   piece.data + static_cast<size_t>(j) * bps + plan.skip, plan.outputBps);
    }
    const size_t outBytes = static_cast<size_t>(piece.sectors) * plan.outputBps;
    if (WriteAt(outputFd, piece.data, outBytes, outOffset)) {
      status_.Log(WriteFailed(name, ErrnoText()));
      status_.SetError();
      return Outcome::kFailed;
    }
    outOffset += static_cast<int64_t>(outBytes);
    blockSectors += piece.sectors;
    if (blockSectors >= kChunkBlockSectors || converted_ + blockSectors >= size) {
      if (BlockDone(blockSectors)) return Outcome::kCancelled;
      blockSectors = 0;
    }
  }
  return Outcome::kComplete;
}

bool TrackChunker::BlockDone(int count) {
  written_ += count;
  if (status_.CancelRequested()) return true;
  converted_ += count;
  done_ += count;
  status_.ShowProgress(converted_, track_.SizeInSectors, done_, grandTotal_, kTitleChunk);
  return false;
}

// ---- the chain ----

BinChunker::BinChunker(UiThread& ui, TStatusPage& status, UiServices& services)
    : ui_(ui), status_(status), services_(services) {}

void BinChunker::SetInputs(std::function<void(bool visible)> hiddenForm,
                           const std::vector<LayoutRow>& rows, int64_t grandTotal) {
  hiddenForm_ = std::move(hiddenForm);
  rows_ = rows;
  grandTotal_ = grandTotal;
}

bool BinChunker::OKButtonClick() {
  if (Running()) return false;
  status_.ProgressSectors = 0;
  const auto base = services_.PromptSaveFile(FilePrompt{});
  if (!base) return false;
  StartExtraction(*base);
  return true;
}

void BinChunker::StartExtraction(const std::string& baseName) {
  if (Running()) return;
  baseName_ = baseName;
  status_.ProgressSectors = 0;
  status_.ResetFlags();
  status_.SetHiddenForm(hiddenForm_);
  status_.SetOperation(kChunkOperation);
  status_.HideWriteCache = true;
  status_.Show();
  std::vector<bool> selected;
  for (const LayoutRow& row : rows_) selected.push_back(row.selected);
  chain_.Start(
      std::move(selected),
      [this](size_t row) {
        return std::make_unique<TrackChunker>(ui_, status_, services_, rows_[row].track,
                                              status_.ProgressSectors, grandTotal_, baseName_,
                                              Options, static_cast<int>(row) + 1);
      },
      [this] { return status_.CancelRequested(); }, [this] { Finish(); });
}

void BinChunker::Finish() {
  const bool error = status_.ErrorOccurred();
  const bool cancelled = status_.CancelRequested();
  if (error) status_.Log(kConversionAborted);
  if (cancelled) status_.Log(kConversionCancelled);
  if (!error && !cancelled) status_.Log(kConversionComplete);
  status_.AllowClose();
}

}  // namespace kl
