#include "explorer/track_ripper.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "explorer/explorer_texts.h"
#include "explorer/ripper_reads.h"
#include "formats/calculations.h"
#include "formats/windows_wav.h"
#include "platform/file_io.h"
#include "scsi/mmc_commands.h"
#include "scsi/sense_texts.h"

namespace kl {
namespace {

constexpr int kTrackAttempts = 10;
constexpr int32_t kWavSampleRate = 44100;
constexpr uint16_t kWavBits = 16;

}  // namespace

int TrackCopySectorSize(std::string_view mode, const TrackRipperOptions& options) {
  if (mode == kRowMode1) return options.mode1Cooked ? kMode1UserSize : kRawSectorSize;
  if (mode == kRowMode2) return options.mode2Cooked ? kMode2SectorSize : kRawSectorSize;
  return kRawSectorSize;
}

std::string NameBeforeFirstDot(const std::string& fileName) {
  const std::filesystem::path path(fileName);
  std::string part = path.filename().string();
  part = part.substr(0, part.find('.'));
  return (path.parent_path() / part).string();
}

std::string TrackOutputName(const std::string& fileName, int32_t trackNumber, std::string_view mode,
                            int bytesPerSector, const TrackRipperOptions& options) {
  std::string extension = ".iso";
  if (mode == kRowAudio) extension = options.wav ? ".wav" : ".pcm";
  return NameBeforeFirstDot(fileName) + " T" + TwoDigitText(trackNumber) + " " + std::string(mode) +
         " " + std::to_string(bytesPerSector) + extension;
}

TrackRipper::TrackRipper(UiThread& ui, TStatusPage& status, UiServices& services, ScsiContext scsi,
                         TRipperState& state, TrackRipperArgs args)
    : StatusWorker(ui, status),
      status_(status),
      services_(services),
      scsi_(scsi),
      state_(state),
      args_(std::move(args)),
      progress_(status, std::string(kSavingTrackImagePrefix) + std::to_string(args_.trackNumber) +
                            std::string(kSavingTrackImageSuffix)),
      buffer_(kReadBufferBytes) {}

TrackRipper::~TrackRipper() {
  WaitFor();
}

void TrackRipper::ShowProgress() {
  progress_.Show(trackCounter_, args_.track.SizeSectors, overall_, args_.totalSectors);
}

bool TrackRipper::ReadSectors(int32_t address, int32_t count, TSenseInfo& sense,
                              uint32_t& transferred) {
  // The whole buffer is offered, one sector too: a block of another kind comes back longer
  // than the track's sectors (an audio block read in the Mode 2 form gives 2352 bytes), which a
  // buffer cut to the expected length would hide.
  const bool failed = ReadCD(scsi_, args_.drive.HaId, args_.drive.Target, readMode_, raw_, false,
                             static_cast<uint32_t>(address), static_cast<uint16_t>(count), buffer_,
                             sense, &transferred, checkType_);
  // A drive that answers good with another byte count than asked has not read the sectors.
  if (!failed && transferred != static_cast<uint64_t>(count) * bytesPerSector_) {
    sense = {};
    return true;
  }
  return failed;
}

bool TrackRipper::AppendSectors(int fd, const uint8_t* data, int32_t count) {
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(bytesPerSector_);
  if (WriteFull(fd, data, bytes)) return true;
  bytesWritten_ += static_cast<int64_t>(bytes);
  return false;
}

void TrackRipper::Execute() {
  const TTrackData& track = args_.track;
  bytesPerSector_ = TrackCopySectorSize(track.Mode, args_.options);
  readMode_ = RowReadMode(track.Mode);
  raw_ = bytesPerSector_ == kRawSectorSize;
  // A data track is read as what it is, so that the audio pause a mixed-mode disc lists inside
  // its first track ends the copy rather than landing in the image in another size.
  checkType_ = track.Mode == kRowMode1;
  dataTrack_ = track.Mode == kRowMode1 || track.Mode == kRowMode2;
  status_.Log(std::string(kSavingTrackImagePrefix) + std::to_string(args_.trackNumber) + " to " +
              track.Mode + "/" + std::to_string(bytesPerSector_) + " image file");
  const std::string name = TrackOutputName(args_.fileName, args_.trackNumber, track.Mode,
                                           bytesPerSector_, args_.options);
  const bool wav = track.Mode == kRowAudio && args_.options.wav;
  // A file of the name is written afresh: what it held before must not trail the new copy.
  UniqueFd file(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  bool failed = false;
  if (!file.IsOpen()) {
    status_.Log("Unable to create " + name + ": " + ErrnoText());
    state_.SetFailed();
    state_.SetDone(args_.sectorsDone);
    return;
  }
  if (wav) {
    if (WriteWavHeader(file.Fd(), BuildWavHeader(kWavSampleRate, kWavBits, track.SizeBytes))) {
      failed = true;
    }
  }
  trackCounter_ = 0;
  overall_ = args_.sectorsDone;
  status_.SetBar(StatusBar::kTrack, 0);
  address_ = track.StartLBA;
  runOut_ = ReadRunOutBlocks(scsi_, args_.drive.HaId, args_.drive.Target,
                             track.Point != 0 ? track.Point : track.TNO);
  const int32_t chunkSectors = kReadBufferBytes / bytesPerSector_;
  int32_t requestSize = chunkSectors;
  bool writeFailed = failed;
  while (!failed && trackCounter_ < track.SizeSectors) {
    if (track.SizeSectors - trackCounter_ < requestSize) {
      requestSize = track.SizeSectors - trackCounter_;
    }
    if (status_.CancelRequested()) break;
    TSenseInfo sense;
    uint32_t transferred = 0;
    if (!ReadSectors(address_, requestSize, sense, transferred)) {
      if (AppendSectors(file.Fd(), buffer_.data(), requestSize)) {
        writeFailed = failed = true;
        break;
      }
      overall_ += requestSize;
      address_ += requestSize;
      trackCounter_ += requestSize;
      ShowProgress();
      continue;
    }
    status_.Log("Read Error @ LBA " + std::to_string(address_) + ": " + SenseHexText(sense));
    const Recovery outcome = RecoverRequest(requestSize, file.Fd(), writeFailed);
    if (writeFailed) {
      failed = true;
      break;
    }
    if (outcome == Recovery::kEndOfTrack) {
      status_.Log(kEotDetected);
      overall_ += track.SizeSectors - trackCounter_;
      trackCounter_ = track.SizeSectors;
      ShowProgress();
      break;
    }
    if (outcome == Recovery::kFailed) {
      status_.Log(kSubReadFailed);
      failed = true;
      break;
    }
    status_.Log(kTrackReadRecovered);
  }
  if (wav && !writeFailed) {
    // The header tells the audio really written, not the estimate: a track that ended early
    // would otherwise claim bytes the file does not hold.
    if (WriteWavHeader(file.Fd(), BuildWavHeader(kWavSampleRate, kWavBits,
                                                 static_cast<int32_t>(bytesWritten_)))) {
      writeFailed = failed = true;
    }
  }
  if (file.Close()) writeFailed = failed = true;
  if (writeFailed) status_.Log("Unable to write " + name + ": " + ErrnoText());
  if (failed) state_.SetFailed();
  if (failed || status_.CancelRequested()) {
    bool remove = false;
    Synchronize([&] {
      remove = services_.Ask(BoxKind::kWarning, std::string(kDeleteRemnantsPrefix) + name + "?");
    });
    if (remove) std::filesystem::remove(name);
  }
  state_.SetDone(overall_);
}

TrackRipper::Recovery TrackRipper::RecoverRequest(int32_t requestSize, int fd, bool& writeFailed) {
  for (int32_t k = 0; k < requestSize; ++k) {
    TSenseInfo sense;
    bool read = false;
    bool end = false;
    for (int attempt = 1; attempt <= kTrackAttempts; ++attempt) {
      uint32_t transferred = 0;
      if (!ReadSectors(address_, 1, sense, transferred)) {
        read = true;
        break;
      }
      status_.Log("ReadShell Read Error @ LBA " + std::to_string(address_) + "  (Try #" +
                  std::to_string(attempt) + "): " + SenseHexText(sense));
      const bool readSome = trackCounter_ > 0;
      // A Mode 2 track has no expected sector type that takes both forms; there a block of
      // another kind (the pause before the audio of a mixed-mode disc) shows itself by its
      // size: a good answer of another length. At the track's very first block that is no end.
      const bool otherSize = dataTrack_ && !checkType_ && sense == TSenseInfo{};
      if (IsTrackEnd(sense, address_, runOut_, readSome) || (readSome && otherSize)) {
        end = true;
        break;
      }
    }
    if (!read) return end ? Recovery::kEndOfTrack : Recovery::kFailed;
    if (AppendSectors(fd, buffer_.data(), 1)) {
      writeFailed = true;
      return Recovery::kFailed;
    }
    ++overall_;
    ++address_;
    ++trackCounter_;
    ShowProgress();
  }
  return Recovery::kRecovered;
}

}  // namespace kl
