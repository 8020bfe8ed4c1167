#include "explorer/track_ripper.h"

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

int TrackCopySectorSize(RowMode mode, const TrackRipperOptions& options) {
  if (mode == RowMode::kMode1) return options.mode1Cooked ? kMode1UserSize : kRawSectorSize;
  if (mode == RowMode::kMode2) return Mode2FileBps(options.mode2);
  return kRawSectorSize;
}

int TrackReadSectorSize(RowMode mode, int fileBps) {
  return mode == RowMode::kMode2 && fileBps == kMode1UserSize ? kMode2SectorSize : fileBps;
}

std::string NameBeforeFirstDot(const std::string& fileName) {
  const std::filesystem::path path(fileName);
  std::string part = path.filename().string();
  part = part.substr(0, part.find('.'));
  return (path.parent_path() / part).string();
}

std::string TrackOutputName(const std::string& fileName, int32_t trackNumber, RowMode mode,
                            int bytesPerSector, const TrackRipperOptions& options) {
  std::string extension = bytesPerSector == kMode1UserSize ? ".iso" : ".bin";
  if (mode == RowMode::kAudio) extension = options.wav ? ".wav" : ".pcm";
  return NameBeforeFirstDot(fileName) + " T" + TwoDigitText(trackNumber) + " " +
         std::string(RowModeText(mode)) + " " + std::to_string(bytesPerSector) + extension;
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
  const ScsiResult read =
      ReadCD(scsi_, args_.drive.HaId, args_.drive.Target, readMode_, raw_, false,
             static_cast<uint32_t>(address), static_cast<uint16_t>(count), buffer_, checkType_);
  services_.Show(NoticeBoxes(read));
  sense = read.sense;
  transferred = read.transferred;
  if (read.failed()) return true;
  // A drive that answers good with another byte count than asked has not read the sectors.
  return transferred != static_cast<uint64_t>(count) * readBps_;
}

bool TrackRipper::AppendSectors(int fd, uint8_t* data, int32_t count) {
  if (readBps_ != bytesPerSector_) form2Sectors_ += CutForm1UserData(data, readBps_, count, data);
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(bytesPerSector_);
  if (WriteFull(fd, data, bytes)) return true;
  bytesWritten_ += static_cast<int64_t>(bytes);
  return false;
}

void TrackRipper::Execute() {
  const TTrackData& track = args_.track;
  bytesPerSector_ = TrackCopySectorSize(track.Mode, args_.options);
  readBps_ = TrackReadSectorSize(track.Mode, bytesPerSector_);
  readMode_ = RowReadMode(track.Mode);
  raw_ = readBps_ == kRawSectorSize;
  // A data track is read as what it is, so that the audio pause a mixed-mode disc lists inside
  // its first track ends the copy rather than landing in the image in another size.
  checkType_ = track.Mode == RowMode::kMode1;
  dataTrack_ = track.Mode == RowMode::kMode1 || track.Mode == RowMode::kMode2;
  status_.Log(std::string(kSavingTrackImagePrefix) + std::to_string(args_.trackNumber) + " to " +
              std::string(RowModeText(track.Mode)) + "/" + std::to_string(bytesPerSector_) +
              " image file");
  const std::string name = TrackOutputName(args_.fileName, args_.trackNumber, track.Mode,
                                           bytesPerSector_, args_.options);
  const bool wav = track.Mode == RowMode::kAudio && args_.options.wav;
  // Written under a temporary name and named only once whole: a copy cut short never shows
  // under the track's name, and a file of that name stays as it was until then.
  FileReplacement file(name);
  bool failed = false;
  if (!file.IsOpen()) {
    status_.Log(UnableToCreateText(name, ErrnoText()));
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
  runOut_ = ReadRunOutBlocks(scsi_, services_, args_.drive.HaId, args_.drive.Target,
                             track.Point != 0 ? track.Point : track.TNO);
  const int32_t chunkSectors =
      BlocksPerTransfer(args_.drive, kReadBufferBytes / readBps_, readBps_);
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
  // A Form 2 sector has no 2048 bytes of user data to give: an ISO of its track would show
  // parts of it as files' contents. The whole copy is no image, and goes with its temporary name.
  const bool form2 = !failed && trackCounter_ >= track.SizeSectors && form2Sectors_ > 0;
  if (form2) {
    status_.Log(Form2SectorsRefusedText(args_.trackNumber, form2Sectors_));
    failed = true;
  }
  // A track read to its end is whole even when the cancel came after its last sector; any
  // other goes with its temporary name.
  if (!failed && trackCounter_ >= track.SizeSectors && file.Commit()) writeFailed = failed = true;
  if (writeFailed) status_.Log(UnableToWriteText(name, ErrnoText()));
  if (failed) state_.SetFailed();
  // What a failed or cancelled copy read is the user's to keep, but never under the track's
  // name, where it would pass for a whole copy: kept, it is named NAME.part.
  if (!form2 && !file.Placed() && (failed || status_.CancelRequested())) {
    bool remove = false;
    Synchronize([&] {
      remove = services_.Ask(BoxKind::kWarning, std::string(kDeleteRemnantsPrefix) + name + "?");
    });
    if (!remove) status_.Log(PartialCopyKeptText(file.Keep(name + ".part").string()));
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
