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
#include "formats/mode2_files.h"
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

std::string ChunkExtension(TrackMode mode, int outputBps, bool audioWav) {
  if (mode == TrackMode::kAudio) return audioWav ? ".wav" : ".pcm";
  return outputBps == kMode1UserSize ? ".iso" : ".bin";
}

// ---- one track ----

TrackChunker::TrackChunker(UiThread& ui, TStatusPage& status, UiServices& services,
                           const TTrackImageData& track, int32_t progressSectors,
                           int64_t grandTotal, std::string baseName, const ChunkerOptions& options,
                           int trackNumber, int32_t firstLba)
    : StatusWorker(ui, status),
      status_(status),
      services_(services),
      track_(track),
      grandTotal_(grandTotal),
      baseName_(std::move(baseName)),
      options_(options),
      trackNumber_(trackNumber),
      firstLba_(firstLba),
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
  int outputBps = kRawSectorSize;
  if (mode1) {
    outputBps = options_.mode1Cooked ? kMode1UserSize : kRawSectorSize;
  } else if (mode2) {
    outputBps = Mode2FileBps(options_.mode2);
  } else {
    const FileSectorSize size = GetFileSectorSizefromMode(track_);
    if (size.legacyWarning) Synchronize([&] { services_.Message(kLegacyModeWarning); });
    outputBps = size.bytes;
  }
  const bool raw = (mode1 || mode2) && outputBps == kRawSectorSize;
  const bool wav = track_.Mode == TrackMode::kAudio && options_.audioWav;
  const std::string name =
      ChunkOutputName(baseName_, trackNumber_, mode, outputBps,
                      ChunkExtension(track_.Mode, outputBps, options_.audioWav));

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
  Conversion conversion = Conversion::kCut;
  const bool mode2Source = bps == kMode2SectorSize || bps >= kRawSectorSize;
  if (mode2 && outputBps == kMode1UserSize && mode2Source) conversion = Conversion::kForm1Data;
  if (mode2 && raw && bps == kMode2SectorSize) conversion = Conversion::kWrap;
  // Checked before the output is touched: an earlier file of that name is worth keeping when
  // nothing can be written in its place.
  if (conversion == Conversion::kCut && ((raw && bps < kRawSectorSize) || skip + outputBps > bps)) {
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
      outcome = CopyThroughBuffer(source, output.Fd(),
                                  CopyPlan{outputStart, outputBps, skip, conversion}, name);
    } catch (const std::exception& e) {
      // Handled here rather than in Execute, so that the partial file still goes below.
      status_.Log(WriteFailed(name, e.what()));
      status_.SetError();
      outcome = Outcome::kFailed;
    }
  }
  // A cancel that came after the last sector was written leaves a whole file, which is placed;
  // a failed flush is not (its delayed write may have lost any of the sectors).
  bool whole = outcome == Outcome::kComplete ||
               (outcome == Outcome::kCancelled && written_ >= track_.SizeInSectors);
  // A Form 2 sector has no 2048 bytes of user data to give: an ISO of its track would show
  // parts of it as files' contents.
  if (whole && form2Sectors_ > 0) {
    status_.Log(Form2SectorsRefusedText(trackNumber_, form2Sectors_));
    status_.SetError();
    outcome = Outcome::kFailed;
    whole = false;
  }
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
  int64_t nextSector = converted_;
  int blockSectors = 0;
  for (SectorReadAhead::Piece piece = reader.Next(); piece.sectors > 0; piece = reader.Next()) {
    if (piece.error) {
      status_.Log(ReadFailed(piece.error->fileName, piece.error->reason));
      status_.SetError();
      return Outcome::kFailed;
    }
    const uint8_t* out = piece.data;
    switch (plan.conversion) {
      case Conversion::kCut:
        // In place: each output sector lies at or before the bytes it comes from.
        for (int j = 0; j < piece.sectors && (plan.skip != 0 || plan.outputBps != bps); ++j) {
          std::memmove(piece.data + static_cast<size_t>(j) * plan.outputBps,
                       piece.data + static_cast<size_t>(j) * bps + plan.skip, plan.outputBps);
        }
        break;
      case Conversion::kForm1Data:
        form2Sectors_ += CutForm1UserData(piece.data, bps, piece.sectors, piece.data);
        break;
      case Conversion::kWrap:
        // Raw sectors are longer than their source: another buffer.
        wrapped_.resize(static_cast<size_t>(piece.sectors) * kRawSectorSize);
        WrapMode2Sectors(piece.data, piece.sectors, firstLba_ + static_cast<int32_t>(nextSector),
                         wrapped_.data());
        out = wrapped_.data();
        break;
    }
    nextSector += piece.sectors;
    const size_t outBytes = static_cast<size_t>(piece.sectors) * plan.outputBps;
    if (WriteAt(outputFd, out, outBytes, outOffset)) {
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
  addresses_ = RowImageAddresses(rows_);
  chain_.Start(
      std::move(selected),
      [this](size_t row) {
        return std::make_unique<TrackChunker>(ui_, status_, services_, rows_[row].track,
                                              status_.ProgressSectors, grandTotal_, baseName_,
                                              Options, static_cast<int>(row) + 1, addresses_[row]);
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
