#include "recording/start_recording.h"

#include <algorithm>

#include "formats/short_tracks.h"
#include "platform/thread_priority.h"
#include "platform/ui_services.h"
#include "recording/burn_check.h"
#include "recording/disc_check.h"
#include "recording/method_check.h"
#include "recording/recording_tables.h"
#include "recording/recording_texts.h"
#include "recording/setup_texts.h"
#include "recording/verify_texts.h"
#include "scsi/drive_pages.h"
#include "scsi/mmc_commands.h"
#include "status/status_page.h"

namespace kl {

Recording::Recording(UiThread& ui, UiServices& boxes, TStatusPage& status, ScsiContext scsi)
    : ui_(ui), boxes_(boxes), status_(status), scsi_(scsi) {}

Recording::~Recording() = default;

RecordingContext Recording::Context() {
  return {ui_, status_, scsi_, boxes_};
}

RecordingParams Recording::Params() const {
  RecordingParams params;
  params.drive = drive_;
  params.debug = options_.debug;
  params.priority = ThreadPriority::kNormal;
  params.discType = plan_.discType;
  params.nextSession = false;
  params.testWrite = options_.testBurn;
  return params;
}

bool Recording::StartRecording(const RecordingPlan& plan, const RecorderChoice& choice,
                               RecordingOptions options) {
  if (plan.tracks.empty() || Runs()) return false;
  if (!choice.method) {
    boxes_.Error(kNoRecordingMethodBox);
    return false;
  }
  const RecordingMethod method = *choice.method;
  if (auto refusal = BurnRefusal(plan.tracks);
      refusal || (refusal = MethodRefusal(plan.tracks, method))) {
    boxes_.Error(*refusal);
    return false;
  }
  plan_ = plan;
  drive_ = choice.drive;
  method_ = method;
  writeSpeed_ = choice.writeSpeed;
  options_ = std::move(options);

  if (drive_.BufferSize != 0 && drive_.BufferSize < 512) {
    boxes_.Warning(SmallBufferWarning(drive_.BufferSize));
  }
  // Held before the first command: a drive another program burns with, or has mounted, gets
  // nothing from us, and no other program gets in between our commands until the end.
  if (!ClaimRecorder()) return false;
  // A disc taken out half-way is a lost disc: the tray stays shut until the end.
  boxes_.Show(NoticeBoxes(
      PreventAllowMediumRemoval(scsi_, drive_.HaId, drive_.Target, MediumRemoval::kPrevent)));
  starting_ = true;
  abandoned_ = false;
  readiness_ = std::make_unique<ReadinessCheck>(ui_, scsi_, drive_.HaId, drive_.Target);
  readiness_->SetOnTerminate([this] { ReadinessEnded(); });
  readiness_->Start();
  return true;
}

bool Recording::ClaimRecorder() {
  std::optional<std::string> refusal = ClaimDrive(scsi_, drive_, claim_);
  if (!refusal) return true;
  // A disc the desktop mounted holds the drive too: unmounted at the user's word, it is free.
  if (const std::string device = scsi_.transport.BlockDevicePath(drive_.HaId, drive_.Target);
      options_.offerUnmount && !device.empty()) {
    switch (options_.offerUnmount(device)) {
      case UnmountOffer::kUnmounted:
        refusal = ClaimDrive(scsi_, drive_, claim_);
        break;
      case UnmountOffer::kFailed:
        return false;  // the user has been told why
      case UnmountOffer::kDeclined:
      case UnmountOffer::kNotMounted:
        break;
    }
  }
  if (!refusal) return true;
  boxes_.Error(*refusal);
  return false;
}

void Recording::ReadinessEnded() {
  starting_ = false;
  boxes_.Show(readiness_->Boxes());
  // Running from here on, so that whoever OnStarting tells sees a recording that runs.
  running_ = !abandoned_ && readiness_->Ready();
  if (running_ && !Begin()) running_ = false;
  if (!running_) {
    // A drive that was not ready has been given back already (tray unlocked and opened).
    if (readiness_->Ready()) {
      ReleaseDrive();
    } else {
      claim_.Release();
    }
    if (OnNotStarted) OnNotStarted();
  }
}

bool Recording::Begin() {
  const uint8_t ha = drive_.HaId;
  const uint8_t target = drive_.Target;
  // Asked before the speed or the write parameters change anything.
  const DiscVerdict disc =
      CheckDisc(scsi_, boxes_, drive_, plan_.tracks, method_, options_.overburn);
  if (disc.refusal) {
    boxes_.Error(*disc.refusal);
    return false;
  }
  status_.SetOperation(options_.testBurn ? kOperationTestBurning
                       : options_.debug  ? kOperationDebug
                                         : kOperationBurning);
  if (OnStarting) OnStarting();

  cacheOn_ = options_.softwareCache;
  status_.SetHiddenForm(options_.ownerForm);
  if (!cacheOn_) status_.HideWriteCache = true;
  status_.Show();
  status_.Log(std::string(kLogRecordingDevice) + drive_.VendorId + " " + drive_.ProductId);
  status_.Log(cacheOn_ ? kLogCacheEnabled : kLogCacheDisabled);
  if (disc.overburn) status_.Log(*disc.overburn);
  status_.Log("");
  CompleteShortTracks();

  if (ShownTo(boxes_, SetCDSpeed(scsi_, ha, target, kSpeedUnknown, writeSpeed_)).failed()) {
    status_.Log(kLogSpeedNotSet);
  }
  // Laser power calibrated for this disc at the speed just set, as burners do before a real
  // recording; a drive that calibrates by itself does not know the command, and one whose
  // calibration fails still records with its own power, so neither stops the burn.
  if (!options_.testBurn && !options_.debug) {
    const ScsiResult opc = ShownTo(boxes_, SendOpcInformation(scsi_, ha, target));
    if (opc.failed() && opc.sense != kSenseInvalidOpcode) status_.Log(OpcFailedLine(opc.sense));
  }

  status_.ResetFlags();
  status_.ProgressSectors = 0;
  running_ = true;
  verifying_ = false;
  verifier_.reset();

  switch (method_) {
    case RecordingMethod::kTrackAtOnce:
      status_.Log(kLogBeginningTaoBurn);
      break;
    case RecordingMethod::kSessionAtOnce:
      BuildCueSheet();
      break;
    case RecordingMethod::kDiscAtOnce:
      BuildLeadInToc();
      break;
  }
  run_.Start(
      Context(), Params(),
      {method_, cacheOn_, cueSheet_, leadInToc_, &burned_, plan_.totalSectors, taoTotalSectors_},
      [this] { RecordingEnded(); });
  return true;
}

void Recording::ReleaseDrive() {
  boxes_.Show(NoticeBoxes(
      PreventAllowMediumRemoval(scsi_, drive_.HaId, drive_.Target, MediumRemoval::kAllow)));
  claim_.Release();
}

void Recording::CompleteShortTracks() {
  const std::vector<TTrackImageData>& tracks = plan_.tracks;
  burned_ = tracks;
  // Track-at-once now also writes each track's postgap, which the layout's data sectors leave
  // out.
  taoTotalSectors_ = plan_.taoTotalSectors;
  for (size_t i = 0; i < burned_.size(); ++i) {
    TTrackImageData& track = burned_[i];
    const TTrackImageData* next = i + 1 < tracks.size() ? &tracks[i + 1] : nullptr;
    if (const int32_t added = CompleteShortTrack(tracks[i], next).added; added > 0) {
      status_.Log(ShortTrackCompletedLine(i + 1, kMinTrackSectors - added, added));
      track.Postgap = std::max<int32_t>(track.Postgap, 0) + added;
    }
    taoTotalSectors_ += std::max(track.Postgap, 0);
  }
}

void Recording::BuildCueSheet() {
  cueSheet_ = kl::BuildCueSheet(burned_, boxes_);
}

void Recording::BuildLeadInToc() {
  leadInToc_ = kl::BuildLeadInToc(burned_, plan_.discType);
}

void Recording::RecordingEnded() {
  const bool endedWell = !status_.ErrorOccurred() && !status_.CancelRequested();
  if (options_.verifier && endedWell) {
    if (options_.testBurn || options_.debug) {
      status_.Log(kLogVerifySkipped);
    } else if (StartVerify()) {
      return;
    }
  }
  Finish();
}

bool Recording::StartVerify() {
  verifier_ = options_.verifier(BurnedDisc{drive_, method_, burned_});
  if (!verifier_) return false;
  verifying_ = true;
  status_.SetOperation(kOperationVerifying);
  status_.ProgressSectors = 0;
  verifier_->SetOnTerminate([this] { Finish(); });
  verifier_->Start();
  return true;
}

void Recording::Finish() {
  if (status_.ErrorOccurred()) status_.Log(kLogRecordingAborted);
  // A cancelled verification leaves the recording as it ended: whole, only not compared.
  const bool cancelled = status_.CancelRequested() && !verifying_;
  if (cancelled) status_.Log(kLogRecordingCancelled);
  if (!status_.ErrorOccurred() && !cancelled) status_.Log(kLogRecordingComplete);
  // Whatever the end, the disc is as it was: said, as the bars went full all the same.
  if (options_.testBurn) {
    status_.Log(kLogTestNothingWritten);
  } else if (options_.debug) {
    status_.Log(kLogDebugNothingWritten);
  }
  // The tray opens for our own eject only once it is unlocked.
  boxes_.Show(NoticeBoxes(
      PreventAllowMediumRemoval(scsi_, drive_.HaId, drive_.Target, MediumRemoval::kAllow)));
  if (options_.ejectCD) {
    boxes_.Show(
        NoticeBoxes(StartStopUnit(scsi_, drive_.HaId, drive_.Target, StartStopAction::kEject)));
  }
  claim_.Release();
  status_.AllowClose();
  SetCurrentThreadPriority(ThreadPriority::kNormal);
  running_ = false;
}

}  // namespace kl
