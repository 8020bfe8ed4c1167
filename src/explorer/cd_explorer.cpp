/*
 * Reads the table of contents of a disc, keeps its rows and the user's selection, and copies
 * tracks or the whole disc from them. GetTOC must have filled the rows before a copy can start.
 * Both copies claim the drive, prepare the shared copy state and the status page, and hand a chain
 * a function that makes the worker for a row, a function that says when to stop and one that
 * finishes. The finishing function logs the outcome, releases the claim and lets the status window
 * close.
 */
#include "explorer/cd_explorer.h"

#include <filesystem>

#include "explorer/disc_ripper.h"
#include "explorer/explorer_texts.h"
#include "explorer/toc_texts.h"
#include "formats/calculations.h"
#include "formats/cue_writer.h"
#include "platform/file_io.h"
#include "scsi/mmc_commands.h"

namespace kl {

RowMode ProbeTrackMode(const ScsiContext& scsi, UiServices& boxes, const TDriveData& drive,
                       uint8_t adrControl, int32_t startLba) {
  // Only the low four bits, the control field, decide: 0x10 is audio without a read, and 0x14
  // leads to a read of the track's first sector. Another value, such as 6, gives kError.
  switch (adrControl & 0x0F) {
    case 0:
      return RowMode::kAudio;
    case 4: {
      std::array<uint8_t, kRawWithSubSize> sector{};
      const ScsiResult read = ReadCD(scsi, drive.HaId, drive.Target, SectorMode::kUnknown, true,
                                     false, static_cast<uint32_t>(startLba), 1, sector);
      boxes.Show(NoticeBoxes(read));
      // A sector that cannot be read gives kIdError, apart from one that was read but whose mode
      // was not recognised, which gives kUnknown.
      if (read.failed()) return RowMode::kIdError;
      switch (DetectSectorMode(sector.data())) {
        case SectorMode::kAudio:
          return RowMode::kAudio;
        case SectorMode::kMode1:
          return RowMode::kMode1;
        case SectorMode::kM2F1:
        case SectorMode::kM2F2:
        case SectorMode::kMode2:
          return RowMode::kMode2;
        case SectorMode::kUnknown:
          break;
      }
      return RowMode::kUnknown;
    }
    default:
      return RowMode::kError;
  }
}

std::string DiscBinName(const std::string& cueName) {
  return NameBeforeFirstDot(cueName) + ".bin";
}

TCDExplorer::TCDExplorer(UiThread& ui, TStatusPage& status, UiServices& services, ScsiContext scsi)
    : ui_(ui), status_(status), services_(services), scsi_(scsi) {}

// Takes a copy of the drive record and goes back to its first listed speed, or to "Max" with an
// unknown rate where no speeds are listed.
void TCDExplorer::SetDrive(const TDriveData& drive) {
  drive_ = drive;
  speed_ = drive_.ReadSpeeds.empty() ? TSpeedEntry{"Max", kSpeedUnknown} : drive_.ReadSpeeds[0];
}

void TCDExplorer::GetTOC() {
  // Cleared before the first command, so each early return below leaves an empty list instead of
  // the previous disc's rows.
  rows_.clear();
  selected_.clear();
  sized_ = false;
  const ScsiResult ready = TestUnitReady(scsi_, drive_.HaId, drive_.Target);
  services_.Show(NoticeBoxes(ready));
  if (ready.failed()) {
    services_.Error(kTestUnitReadyFailed);
    return;
  }
  // All reads below share this buffer, so an answer has to be parsed before the next read
  // overwrites it.
  std::array<uint8_t, kTocBufferSize> buffer{};
  // Each read shows what it owes the user before its answer is looked at.
  auto readToc = [&](TocFormat format, uint8_t trackSession) {
    ScsiResult read = ReadTOC(scsi_, drive_.HaId, drive_.Target, format, Options.msf,
                              Options.legacy, buffer, trackSession);
    services_.Show(NoticeBoxes(read));
    return read;
  };
  std::optional<TocParse> toc;
  fullTocRows_ = Options.tocFull;
  if (!Options.tocFull) {
    // Without an answer to the session question the disc is read as one of a single session.
    uint8_t lastSession = 1;
    // The session answer comes first because its last session is passed to the TOC read and to its
    // parser.
    if (const ScsiResult read = readToc(TocFormat::kSessionInfo, 0); read.ok()) {
      if (auto last = ParseSessionInfo(TocAnswerBytes(buffer, read.transferred))) {
        lastSession = *last;
        discStatus_[2] = SessionsText(lastSession);
      }
    }
    if (const ScsiResult read = readToc(TocFormat::kToc, lastSession); read.ok()) {
      toc = ParseTocAnswer(TocAnswerBytes(buffer, read.transferred), lastSession, Options.msf);
    }
  } else if (const ScsiResult read = readToc(TocFormat::kTocFull, 0); read.ok()) {
    toc = ParseFullTocAnswer(TocAnswerBytes(buffer, read.transferred));
  }
  // No answer and an answer that is no TOC look alike to the user.
  if (!toc || !*toc) {
    services_.Information(kCdMayBeBlank);
    return;
  }
  TocContents& contents = **toc;
  rows_ = std::move(contents.rows);
  // For a data track the probe reads a sector from the disc, so this loop can take time and show
  // boxes.
  for (TTrackData& row : rows_) {
    row.Mode = ProbeTrackMode(scsi_, services_, drive_, row.AdrControl, row.StartLBA);
  }
  discStatus_[1] = DiscSizeText(contents.leadOut);
  // When the answer names no disc type it is derived from the rows' modes, so the probing above
  // has to be done by now.
  discStatus_[0] = DiscTypeText(contents.discType.value_or(TocModeDiscType(rows_)));
  // A session count from the answer itself replaces the text set from the session question.
  if (contents.sessions) discStatus_[2] = SessionsText(*contents.sessions);
  selected_.assign(rows_.size(), false);
  // The sizes come before sized_ is set, which tells ColumnTexts that they can be shown, and
  // before the totals that are made from the rows.
  EstimateTrackSizes(rows_);
  sized_ = true;
  UpdateSelectionTotals();
}

std::vector<std::string> TCDExplorer::ColumnTexts(size_t row) const {
  // An index outside the rows throws std::out_of_range.
  return RowColumnTexts(rows_.at(row), fullTocRows_, sized_);
}

void TCDExplorer::SelectRow(size_t row, bool selected) {
  // A row outside the list is ignored. The totals do not follow by themselves:
  // UpdateSelectionTotals has to be called after the selection changes, since a track copy takes
  // its sector total from there.
  if (row < selected_.size()) selected_[row] = selected;
}

void TCDExplorer::SelectAll(bool selected) {
  selected_.assign(rows_.size(), selected);
}

void TCDExplorer::UpdateSelectionTotals() {
  // The qualifier is needed because the method's own name hides the free function. When that gives
  // no totals, the former figures stay.
  const auto totals = kl::UpdateSelectionTotals(rows_, selected_);
  if (!totals) return;
  allSectors_ = totals->allSectors;
  selectedSectors_ = totals->selectedSectors;
  selection_ = {TracksSelectedText(totals->selectedTracks, totals->tracks),
                SectorsSelectedText(totals->selectedSectors), MegabytesText(totals->selectedBytes)};
}

void TCDExplorer::EjectCDClick() {
  // The rows describe a disc that is about to leave the drive; with them gone, both copies refuse
  // to start until GetTOC has run again.
  rows_.clear();
  selected_.clear();
  // Whether the tray moved shows in the next reading of the disc; only the boxes are owed now.
  services_.Show(
      NoticeBoxes(StartStopUnit(scsi_, drive_.HaId, drive_.Target, StartStopAction::kEject)));
}

void TCDExplorer::LoadCDClick() {
  services_.Show(
      NoticeBoxes(StartStopUnit(scsi_, drive_.HaId, drive_.Target, StartStopAction::kLoad)));
}

void TCDExplorer::SetReadingSpeed(bool logEverySpeed) {
  const ScsiResult set =
      SetCDSpeed(scsi_, drive_.HaId, drive_.Target, speed_.kbPerSecond, kSpeedUnknown);
  services_.Show(NoticeBoxes(set));
  // A refused speed is only logged and the copy goes on. With logEverySpeed false, a successful
  // setting is logged only when the speed is the unknown one.
  if (set.failed()) {
    status_.Log(kUnableToChangeSpeed);
  } else if (logEverySpeed || speed_.kbPerSecond == kSpeedUnknown) {
    status_.Log(std::string(kReadingSpeedSetPrefix) + speed_.text);
  }
}

bool TCDExplorer::ClaimForCopy() {
  // On success claim_ holds the drive until the copy's finishing method releases it. A start that
  // fails after this point has to release it itself.
  if (const std::optional<std::string> refusal = ClaimDrive(scsi_, drive_, claim_)) {
    services_.Error(*refusal);
    return false;
  }
  return true;
}

bool TCDExplorer::CopyTracksClick() {
  if (Running()) return false;
  // Checked before the user is asked for a name. StartCopyTracks checks again, so it can also be
  // called with a name at hand.
  if (std::find(selected_.begin(), selected_.end(), true) == selected_.end()) {
    services_.Error(kNoTracksSelected);
    return false;
  }
  FilePrompt prompt;
  prompt.filter = std::string(kTrackCopyFilter);
  prompt.defaultSuffix = std::string(kTrackCopySuffix);
  const auto name = services_.PromptSaveFile(prompt);
  if (!name) return false;
  return StartCopyTracks(*name);
}

bool TCDExplorer::StartCopyTracks(const std::string& fileName) {
  if (Running()) return false;
  if (std::find(selected_.begin(), selected_.end(), true) == selected_.end()) {
    services_.Error(kNoTracksSelected);
    return false;
  }
  if (!ClaimForCopy()) return false;
  // The state is reset before the chain starts, because each worker takes its starting count of
  // finished sectors from it.
  state_.StartCopy();
  anyFailed_ = false;
  failedAtEnd_ = false;
  // Set on every copy: the status window must not show a window an earlier operation hid.
  status_.SetHiddenForm(OwnerForm);
  status_.SetOperation(kCopyingTracksCaption);
  status_.HideWriteCache = true;
  status_.Show();
  SetReadingSpeed(true);
  chain_.Start(
      selected_,
      [this, fileName](size_t row) -> std::unique_ptr<WorkerThread> {
        // Making the worker for a row first collects the failure of the row before it, and then
        // clears the flag for the new one. The last row has no successor, so FinishTracks collects
        // its failure.
        if (state_.Failed()) anyFailed_ = true;
        state_.ClearFailed();
        TrackRipperArgs args;
        args.drive = drive_;
        args.options = Options.ripper;
        args.fileName = fileName;
        // The total covers the selected rows only, and sectorsDone carries on from the earlier
        // tracks, so progress runs across the whole copy.
        args.totalSectors = selectedSectors_;
        args.sectorsDone = state_.Done();
        args.trackNumber = static_cast<int32_t>(row) + 1;
        args.track = rows_[row];
        return std::make_unique<TrackRipper>(ui_, status_, services_, scsi_, state_,
                                             std::move(args));
      },
      [this] { return status_.CancelRequested(); }, [this] { FinishTracks(); });
  return true;
}

void TCDExplorer::FinishTracks() {
  if (state_.Failed()) anyFailed_ = true;
  failedAtEnd_ = anyFailed_;
  // Every failed track counts: a failure of an earlier track must not end in "successful".
  if (anyFailed_) status_.Log(kCopyFailed);
  // A copy with a failed track that is then cancelled logs both lines; the line for success needs
  // neither to have happened.
  if (status_.CancelRequested()) status_.Log(kCopyCancelled);
  if (!anyFailed_ && !status_.CancelRequested()) status_.Log(kCopySuccessful);
  claim_.Release();
  status_.AllowClose();
}

bool TCDExplorer::CopyDiscClick() {
  if (Running()) return false;
  if (rows_.empty()) {
    services_.Error(kNoTracksToCopy);
    return false;
  }
  FilePrompt prompt;
  prompt.filter = std::string(kDiscCopyFilter);
  prompt.defaultSuffix = std::string(kDiscCopySuffix);
  const auto name = services_.PromptSaveFile(prompt);
  if (!name) return false;
  return StartCopyDisc(*name);
}

bool TCDExplorer::StartCopyDisc(const std::string& cueName) {
  if (Running()) return false;
  if (rows_.empty()) {
    services_.Error(kNoTracksToCopy);
    return false;
  }
  binName_ = DiscBinName(cueName);
  std::error_code error;
  // The first test finds two names of one existing file, such as links. It cannot compare files
  // that do not exist yet, so the second compares the paths as text: "./disc.bin" and "disc.bin"
  // come out equal.
  if (std::filesystem::equivalent(cueName, binName_, error) ||
      std::filesystem::path(cueName).lexically_normal() ==
          std::filesystem::path(binName_).lexically_normal()) {
    services_.Error(SameCueAndBinText(binName_));
    return false;
  }
  // An earlier BIN stays until the new one takes its place.
  if (std::filesystem::exists(binName_) &&
      !services_.Ask(BoxKind::kWarning, std::string(kReplaceQuestionPrefix) + binName_ + "?")) {
    return false;
  }
  // Claimed only after the questions are answered, so that a refusal by the user leaves nothing to
  // release.
  if (!ClaimForCopy()) return false;
  // Absolute: the files are named into place when the copy ends, wherever it is run from then.
  const std::string absoluteBin = std::filesystem::absolute(binName_).string();
  cueName_ = cueName;
  // Both files are opened before the copy starts, so a folder that cannot be written to is found
  // out before any sector is read.
  discCue_ = std::make_unique<FileReplacement>(std::filesystem::absolute(cueName));
  if (!discCue_->IsOpen()) {
    discCue_.reset();
    claim_.Release();
    services_.Error(CueCreateFailedText(cueName));
    return false;
  }
  discBin_ = std::make_unique<FileReplacement>(absoluteBin);
  if (!discBin_->IsOpen()) {
    // The reason is taken before the resets, whose own file calls could change errno.
    const std::string reason = ErrnoText();
    discBin_.reset();
    discCue_.reset();
    claim_.Release();
    services_.Error(UnableToCreateText(binName_, reason));
    return false;
  }
  state_.StartCopy();
  anyFailed_ = false;
  failedAtEnd_ = false;
  status_.SetHiddenForm(OwnerForm);
  status_.SetOperation(kCopyingDiscCaption);
  status_.HideWriteCache = true;
  status_.Show();
  SetReadingSpeed(false);
  // A first track whose INDEX 01 lies past LBA 0 holds audio before it (a hidden track): the
  // copy starts at LBA 0 and keeps those blocks as track 1's INDEX 00.
  const TTrackData& first = rows_.front();
  // Point is used where it is set, otherwise TNO, as the number of the first row's track.
  const int firstNumber = first.Point != 0 ? first.Point : first.TNO;
  // With track 1 of session 1 starting at LBA 32, hidden is 32, discStart becomes 0 and the total
  // grows by 32. If the first row is track 5 at LBA 32, hidden is 0 and discStart stays 32.
  const int32_t hidden =
      firstNumber == 1 && first.Session <= 1 && first.StartLBA > 0 ? first.StartLBA : 0;
  const int32_t discStart = first.StartLBA - hidden;
  chain_.Start(
      std::vector<bool>(rows_.size(), true),
      [this, absoluteBin, discStart, hidden](size_t row) -> std::unique_ptr<WorkerThread> {
        state_.ClearFailed();
        DiscRipperArgs args;
        args.drive = drive_;
        args.diagnostic = Options.debug;
        args.qAnalysis = Options.subQ;
        args.binFileName = absoluteBin;
        // Every row's worker gets the same descriptor and so adds to one BIN. discBin_ must
        // therefore stay open until FinishDisc.
        args.binFd = discBin_->Fd();
        args.totalSectors = allSectors_ + hidden;
        args.sectorsDone = state_.Done();
        args.trackNumber = static_cast<int32_t>(row) + 1;
        args.track = rows_[row];
        args.discStart = discStart;
        // Only the first worker is given the hidden blocks, so they are not counted again for
        // later rows.
        args.hiddenSectors = row == 0 ? hidden : 0;
        return std::make_unique<DiscRipper>(ui_, status_, services_, scsi_, state_,
                                            std::move(args));
      },
      [this] { return status_.CancelRequested() || state_.Failed(); }, [this] { FinishDisc(); });
  return true;
}

// Returns true on failure, after logging which file it was.
bool TCDExplorer::PlaceDiscCopy() {
  // The BIN lies beside its sheet and is named relative to it, so that the pair can be moved
  // together and still be opened, by this program and by others.
  CueDocument sheet;
  sheet.files.push_back(
      {std::filesystem::path(binName_).filename().string(), state_.TakeCueTracks()});
  const std::string text = CueSheetText(sheet);
  // The sheet is written only now, because its tracks are gathered in the copy state while the
  // disc is read.
  if (WriteFull(discCue_->Fd(), text.data(), text.size())) {
    status_.Log(UnableToWriteText(cueName_, ErrnoText()));
    return true;
  }
  // The BIN first: a cue sheet under its name always has its whole BIN beside it.
  if (discBin_->Commit()) {
    status_.Log(UnableToWriteText(binName_, ErrnoText()));
    return true;
  }
  if (discCue_->Commit()) {
    status_.Log(UnableToWriteText(cueName_, ErrnoText()));
    return true;
  }
  return false;
}

void TCDExplorer::FinishDisc() {
  // The files are placed only when the copy neither failed nor was cancelled, and a failure to
  // place them makes the whole copy count as failed. This has to come before the resets, which
  // give up both replacements.
  if (!state_.Failed() && !status_.CancelRequested() && PlaceDiscCopy()) state_.SetFailed();
  // What did not take its place goes with its temporary name.
  discBin_.reset();
  discCue_.reset();
  failedAtEnd_ = state_.Failed();
  if (status_.CancelRequested()) status_.Log(kDiscCopyCancelled);
  if (failedAtEnd_) status_.Log(kDiscCopyFailed);
  if (!failedAtEnd_ && !status_.CancelRequested()) status_.Log(kDiscCopySuccessful);
  // The drive is released before the status window may close, and by then both files are closed
  // too.
  claim_.Release();
  status_.AllowClose();
}

}  // namespace kl
