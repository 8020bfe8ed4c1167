#include "layout/visual_cue_layout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "formats/calculations.h"
#include "formats/cue.h"
#include "formats/short_tracks.h"
#include "formats/text.h"
#include "formats/track_file_probe.h"
#include "layout/cue_import.h"
#include "layout/layout_texts.h"
#include "platform/ui_services.h"

namespace kl {

namespace fs = std::filesystem;

namespace {

struct IsoProbe {
  int64_t offset;  // byte 1 of the volume descriptor in sector 16 of that sector format
  TrackMode mode;
  int32_t bps;
};

constexpr std::array<IsoProbe, 4> kIsoProbes = {{
    {16 * 2048 + 1, TrackMode::kMode1, kMode1UserSize},
    {16 * 2336 + 1, TrackMode::kMode2, kMode2SectorSize},
    {16 * 2352 + 16 + 1, TrackMode::kMode1, kRawSectorSize},
    {16 * 2352 + 24 + 1, TrackMode::kMode2, kRawSectorSize},
}};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The first probe whose offset holds "CD001", or none. Returns false when the file cannot be
// read; `why` then says what went wrong.
bool DetectIsoFormat(const std::string& name, const IsoProbe*& hit, std::string& why) {
  hit = nullptr;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "rb"));
  if (!file) {
    why = std::strerror(errno);
    return false;
  }
  for (const IsoProbe& probe : kIsoProbes) {
    char id[5];
    if (fseeko(file.get(), probe.offset, SEEK_SET) != 0) continue;
    if (std::fread(id, 1, sizeof id, file.get()) != sizeof id) {
      if (std::ferror(file.get())) {
        why = std::strerror(errno);
        return false;
      }
      continue;  // too short for this offset
    }
    if (std::memcmp(id, "CD001", 5) == 0) {
      hit = &probe;
      return true;
    }
  }
  return true;
}

// Enough of a file to tell text from samples.
constexpr size_t kTextProbeBytes = 4096;

// The first `count` bytes of the file, or fewer when it is shorter; nothing when it cannot be
// read, with `why`.
std::optional<std::vector<uint8_t>> ReadHead(const std::string& name, size_t count,
                                             std::string& why) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "rb"));
  if (!file) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(count);
  const size_t got = std::fread(bytes.data(), 1, count, file.get());
  if (got < count && std::ferror(file.get())) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

int64_t TrackDataSectors(const TTrackImageData& track) {
  return int64_t{track.SizeInSectors} - (track.HasIndexZero ? track.Indexes[0].Length : 0);
}

VisualCueLayout::VisualCueLayout(UiServices& ui) : ui_(ui) {}

void VisualCueLayout::AddTrack(const TTrackImageData& track) {
  rows_.push_back(LayoutRow{track, false, track.Pregap});
  RefreshLayout();
}

void VisualCueLayout::ImportTrackFiles(const std::vector<std::string>& fileNames) {
  // A name that is refused has been told about; the others go on all the same.
  for (const std::string& name : fileNames) static_cast<void>(ImportTrackFile(name));
}

bool VisualCueLayout::ImportTrackFile(const std::string& fileName) {
  const std::string ext = fs::path(fileName).extension().string();
  const std::string lowerExt = AsciiLower(ext);
  if (lowerExt == ".bin" && !ui_.Ask(BoxKind::kWarning, BinFileQuestion(fileName))) return true;
  if (lowerExt == ".cue") return ImportCueFile(fileName);

  std::error_code ec;
  const fs::file_status status = fs::status(fileName, ec);
  if (ec || !fs::exists(status)) {
    ui_.Error(TrackFileNotFound(fileName));
    return true;
  }
  if (fs::is_directory(status)) {
    ui_.Error(kImportDirectory);
    return true;
  }
  const auto size = fs::file_size(fileName, ec);
  if (ec) {
    ui_.Error(TrackFileReadError(fileName, ec.message()));
    return true;
  }
  if (static_cast<int64_t>(size) > kMaxImageFileSize) {
    ui_.Error(ImageTooLargeText(fileName));
    return true;
  }
  if (size == 0) {
    ui_.Error(EmptyTrackFile(fileName));
    return true;
  }

  TTrackImageData track;
  track.SourceBPS = kRawSectorSize;
  track.FileName = fileName;
  track.FileExt = ext;
  std::string folder = fs::path(fileName).parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  track.FilePath = folder;
  track.SizeInBytes = static_cast<int32_t>(size);
  track.EndOffset = static_cast<int32_t>(size);

  const IsoProbe* hit = nullptr;
  std::string why;
  if (!DetectIsoFormat(fileName, hit, why)) {
    ui_.Error(TrackFileReadError(fileName, why));
    return true;
  }
  if (hit) {
    track.Mode = hit->mode;
    track.SourceBPS = hit->bps;
  } else {
    track.Mode = TrackMode::kAudio;
    // The content decides, as in a cue sheet: a WAV file's audio is its data chunk (headers
    // with further chunks are common, and so are WAV files named otherwise), and audio the
    // program cannot decode is refused rather than burned as noise.
    const TrackFileProbe probe = ProbeTrackFile(fileName);
    if (!probe.region) {
      ui_.Error(probe.error);
      return true;
    }
    if (!probe.region->wav) {
      // Plainly no sectors: a note, a playlist, a sheet under another name.
      std::string why;
      const std::optional<std::vector<uint8_t>> head = ReadHead(fileName, kTextProbeBytes, why);
      if (!head) {
        ui_.Error(TrackFileReadError(fileName, why));
        return true;
      }
      if (LooksLikeText(*head)) {
        ui_.Error(NotATrackImage(fileName));
        return true;
      }
      // Raw audio comes in whole sectors of 2352 bytes; anything else may be no audio at all.
      if (size % kRawSectorSize != 0 &&
          !ui_.Ask(BoxKind::kWarning, AudioSectorSizeQuestion(fileName))) {
        return true;
      }
    }
    track.StartOffset = static_cast<int32_t>(probe.region->offset);
    const int64_t held = WholeAudioFrames(probe.region->size);
    track.SizeInBytes = static_cast<int32_t>(held);
    track.EndOffset = static_cast<int32_t>(probe.region->offset + held);
  }

  if (track.Mode != TrackMode::kAudio) {
    const bool multiple = size % kMode1UserSize == 0 || size % kMode2SectorSize == 0 ||
                          size % kRawSectorSize == 0 || size % kRawWithQSize == 0;
    if (!multiple && !ui_.Ask(BoxKind::kWarning, SectorSizeQuestion(fileName))) return true;
  }

  track.SizeInSectors =
      static_cast<int32_t>((int64_t{track.SizeInBytes} + track.SourceBPS - 1) / track.SourceBPS);
  track.IndexCount = 1;
  track.Indexes[0] = TTrackIndex{1, 0, track.SizeInSectors};
  AddTrack(track);
  return false;
}

bool VisualCueLayout::ImportCueFile(const std::string& sheetName) {
  std::vector<TTrackList> lists;
  if (ImportCueSheet(sheetName, lists, ui_)) return true;
  for (const TTrackList& list : lists) {
    for (const TTrackImageData& track : list) AddTrack(track);
  }
  return false;
}

void VisualCueLayout::RefreshLayout() {
  for (size_t i = 0; i < rows_.size(); ++i) {
    TTrackImageData& track = rows_[i].track;
    // Two cue sheet words the program has no mode for are as different as the words.
    track.ModeChange = i == 0 || track.Mode != rows_[i - 1].track.Mode ||
                       track.ModeWord != rows_[i - 1].track.ModeWord;
    if (i == 0) {
      // The first track's generated pregap always holds the disc's own pause at LBA -150 to -1,
      // silence nobody's file provides. A sheet's PREGAP and an INDEX 00 held in the file come
      // after it: an INDEX 00 there is audio at LBA 0 onwards (a hidden track before track 1),
      // and track 1 starts only where its INDEX 01 lies, as every other reader of the sheet
      // puts it. Set afresh from the track's own pregap, so that it holds wherever the row
      // has been before.
      track.Pregap = kDiscLeadPause + rows_[i].ownPregap;
      continue;
    }
    // Set afresh from the track's own pregap at every refresh: a row moved away from a mode
    // change gives back the pregap the rule added to it.
    track.Pregap = rows_[i].ownPregap;
    if (!track.ModeChange) continue;
    // A later mode run starts with at least 150 sectors of pregap, an INDEX 00 in the file
    // counted: that part of the file is pregap on the disc too.
    const int32_t inFile = track.HasIndexZero ? track.Indexes[0].Length : 0;
    if (track.Pregap + inFile < kMinimumModePregap) track.Pregap = kMinimumModePregap - inFile;
  }
  discType_ = SessionFormat::kCdDaOrCdRom;
  for (const LayoutRow& row : rows_) {
    if (row.track.Mode == TrackMode::kMode2) discType_ = SessionFormat::kCdRomXa;
  }
  RecomputeTotals();
}

std::vector<int32_t> RowImageAddresses(const std::vector<LayoutRow>& rows) {
  std::vector<int32_t> addresses;
  int64_t address = -kMsfOffset;
  for (size_t i = 0; i < rows.size(); ++i) {
    const TTrackImageData& track = rows[i].track;
    address += track.Pregap;
    addresses.push_back(static_cast<int32_t>(address));
    const TTrackImageData* next = i + 1 < rows.size() ? &rows[i + 1].track : nullptr;
    address += int64_t{track.SizeInSectors} + track.Postgap + CompleteShortTrack(track, next).added;
  }
  return addresses;
}

void VisualCueLayout::RecomputeTotals() {
  dataSectors_ = 0;
  totalSectors_ = 0;
  selectedDataSectors_ = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const TTrackImageData& track = rows_[i].track;
    const int64_t data = TrackDataSectors(track);
    dataSectors_ += data;
    // What is burned: a short track is recorded completed to four seconds.
    const TTrackImageData* next = i + 1 < rows_.size() ? &rows_[i + 1].track : nullptr;
    totalSectors_ += int64_t{track.Pregap} + track.SizeInSectors + track.Postgap +
                     CompleteShortTrack(track, next).added;
    if (rows_[i].selected) selectedDataSectors_ += data;
  }
}

void VisualCueLayout::MoveTrackUp() {
  const int row = FirstSelectedRow();
  if (row <= 0) return;
  std::swap(rows_[row - 1], rows_[row]);
  RefreshLayout();
}

void VisualCueLayout::MoveTrackDown() {
  const int row = FirstSelectedRow();
  if (row < 0 || row + 1 >= static_cast<int>(rows_.size())) return;
  std::swap(rows_[row], rows_[row + 1]);
  RefreshLayout();
}

void VisualCueLayout::DeleteTrack() {
  if (FirstSelectedRow() < 0) return;
  std::erase_if(rows_, [](const LayoutRow& row) { return row.selected; });
  RefreshLayout();
}

void VisualCueLayout::ClearLayout() {
  rows_.clear();
  RefreshLayout();
}

void VisualCueLayout::SelectRow(size_t row, bool selected) {
  if (row >= rows_.size()) return;
  rows_[row].selected = selected;
  RecomputeTotals();
}

void VisualCueLayout::SelectAll(bool selected) {
  for (LayoutRow& row : rows_) row.selected = selected;
  RecomputeTotals();
}

int VisualCueLayout::FirstSelectedRow() const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].selected) return static_cast<int>(i);
  }
  return -1;
}

std::array<std::string, 8> VisualCueLayout::ColumnTexts(size_t row) const {
  const LayoutRow& r = rows_.at(row);
  const TTrackImageData& t = r.track;
  const int64_t pregap = int64_t{t.Pregap} + (t.HasIndexZero ? t.Indexes[0].Length : 0);
  // The disc numbers its tracks by their place, whatever order they were added in.
  return {std::to_string(row + 1),
          std::string(TrackModeName(t)),
          std::to_string(pregap),
          std::to_string(t.Postgap),
          std::to_string(SectorsToMegabytes(t.SizeInSectors)),
          std::to_string(t.SizeInSectors),
          std::to_string(t.SourceBPS),
          fs::path(t.FileName).filename().string()};
}

std::string VisualCueLayout::DiscTypeLabel() const {
  return std::string(kDiscTypePrefix) + std::string(SessionFormatText(discType_));
}

std::string VisualCueLayout::TotalSizeText() const {
  return std::string(kTotalSizePrefix) + std::to_string(SectorsToMegabytes(totalSectors_)) +
         std::string(kTotalSizeSuffix);
}

std::string VisualCueLayout::TotalSectorsText() const {
  return std::string(kTotalSectorsPrefix) + std::to_string(totalSectors_);
}

LayoutMenuState VisualCueLayout::MenuState(size_t recorderCount) const {
  LayoutMenuState state;
  const int first = FirstSelectedRow();
  if (first < 0) {
    state.sectorBrowser = state.chunker = state.checker = false;
    state.moveUp = state.moveDown = state.deleteTrack = false;
  }
  // The moves act on the first selected row: none past either end.
  if (first == 0) state.moveUp = false;
  if (first + 1 >= static_cast<int>(rows_.size())) state.moveDown = false;
  if (rows_.empty() || recorderCount == 0) state.burn = false;
  return state;
}

RecordingPlan VisualCueLayout::Plan() const {
  RecordingPlan plan;
  for (const LayoutRow& row : rows_) plan.tracks.push_back(row.track);
  plan.discType = discType_;
  plan.totalSectors = totalSectors_;
  plan.taoTotalSectors = dataSectors_;
  return plan;
}

std::string VisualCueLayout::BurnRefusal(size_t recorderCount) const {
  if (rows_.empty()) return std::string(kBurnNothingInLayout);
  if (recorderCount == 0) return std::string(kBurnNoRecorder);
  return {};
}

}  // namespace kl
