#include "recording/drive_selector_form.h"

#include <algorithm>

#include "formats/short_tracks.h"
#include "platform/thread_priority.h"
#include "platform/ui_services.h"
#include "recording/burn_check.h"
#include "recording/method_check.h"
#include "recording/recording_tables.h"
#include "recording/recording_texts.h"
#include "scsi/mmc_commands.h"
#include "status/status_page.h"

namespace kl {

std::string SmallBufferWarning(uint16_t bufferKiB) {
  return "Kestralune has detected that your CDR has a critically small amount of hardware write "
         "cache (" +
         std::to_string(bufferKiB) +
         "k).  It is absolutely imperative that you close all other unnecessary applications at "
         "this time.  Press OK to proceed with the burn.";
}

std::vector<TRecordingMethodEntry> RecordingMethods(const TDriveData& drive) {
  std::vector<TRecordingMethodEntry> methods;
  if (drive.CanSAO) methods.push_back({kMethodSAO, kMethodSaoText});
  if (drive.CanDAO) methods.push_back({kMethodDAO, kMethodDaoText});
  if (drive.CanTAO) methods.push_back({kMethodTAO, kMethodTaoText});
  return methods;
}

TDriveSelectorForm::TDriveSelectorForm(UiThread& ui, UiServices& boxes, TStatusPage& status,
                                       ScsiContext scsi, const TDriveList& recorders)
    : ui_(ui), boxes_(boxes), status_(status), scsi_(scsi), recorders_(recorders) {}

// The form goes only when no recording runs: the threads report to it.
TDriveSelectorForm::~TDriveSelectorForm() = default;

void TDriveSelectorForm::FormCreate() {
  RecorderItems.clear();
  RecorderIndex = -1;
  if (recorders_.empty()) {
    boxes_.Error(kNoRecordersBox);
    return;
  }
  for (const TDriveListEntry& entry : recorders_) RecorderItems.push_back(entry.text);
  RecorderIndex = 0;
}

void TDriveSelectorForm::RecordersComboBoxChange() {
  if (RecorderIndex < 0 || static_cast<size_t>(RecorderIndex) >= recorders_.size()) return;
  const TDriveData& selected = *recorders_[static_cast<size_t>(RecorderIndex)].drive;
  SpeedItems = selected.WriteSpeeds;
  SpeedIndex = SpeedItems.empty() ? -1 : 0;
  MethodItems = RecordingMethods(selected);
  MethodIndex = MethodItems.empty() ? -1 : 0;
  drive_ = selected;
}

void TDriveSelectorForm::CancelButtonClick() {
  if (OnClose) OnClose();
}

RecordingContext TDriveSelectorForm::Context() {
  return {ui_, status_, scsi_};
}

RecordingParams TDriveSelectorForm::Params() const {
  RecordingParams params;
  params.drive = drive_;
  params.debug = Debug;
  params.priority = ThreadPriority::kNormal;
  params.discType = DiscType;
  params.nextSession = false;
  params.testWrite = TestBurn;
  return params;
}

bool TDriveSelectorForm::OKButtonClick() {
  if (Tracks.empty() || running_) return false;
  if (MethodIndex < 0 || static_cast<size_t>(MethodIndex) >= MethodItems.size()) {
    boxes_.Error("Cannot burn: the recorder offers no recording method.");
    return false;
  }
  const int method = MethodItems[static_cast<size_t>(MethodIndex)].code;
  if (auto refusal = BurnRefusal(Tracks); refusal || (refusal = MethodRefusal(Tracks, method))) {
    boxes_.Error(*refusal);
    return false;
  }
  const uint8_t ha = drive_.HaId;
  const uint8_t target = drive_.Target;

  if (drive_.BufferSize != 0 && drive_.BufferSize < 512) {
    boxes_.Warning(SmallBufferWarning(drive_.BufferSize));
  }
  if (TestUnitReady(scsi_, ha, target)) StartStopUnit(scsi_, ha, target, StartStopAction::kLoad);
  if (TestUnitReady(scsi_, ha, target)) {
    boxes_.Error(kTestUnitReadyFailedBox);
    StartStopUnit(scsi_, ha, target, StartStopAction::kStop);
    PreventAllowMediumRemoval(scsi_, ha, target);
    StartStopUnit(scsi_, ha, target, StartStopAction::kEject);
    return false;
  }
  status_.SetOperation(TestBurn ? kOperationTestBurning : kOperationBurning);
  if (OnClose) OnClose();

  cacheOn_ = EnableSoftwareCache;
  status_.SetHiddenForm(OwnerForm);
  if (!cacheOn_) status_.HideWriteCache = true;
  status_.Show();
  status_.Log(std::string(kLogRecordingDevice) + drive_.VendorId + " " + drive_.ProductId);
  status_.Log(cacheOn_ ? kLogCacheEnabled : kLogCacheDisabled);
  status_.Log("");
  CompleteShortTracks();

  const uint16_t writeSpeed = SpeedIndex >= 0 && static_cast<size_t>(SpeedIndex) < SpeedItems.size()
                                  ? SpeedItems[static_cast<size_t>(SpeedIndex)].kbPerSecond
                                  : kSpeedUnknown;
  if (SetCDSpeed(scsi_, ha, target, kSpeedUnknown, writeSpeed)) status_.Log(kLogSpeedNotSet);

  status_.ResetFlags();
  status_.ProgressSectors = 0;
  running_ = true;

  switch (method) {
    case kMethodTAO:
      status_.Log(kLogBeginningTaoBurn);
      break;
    case kMethodSAO:
      BuildCueSheet();
      break;
    default:
      BuildLeadInToc();
      break;
  }
  recording_.Start(
      Context(), Params(),
      {method, cacheOn_, cueSheet_, leadInToc_, &burned_, TotalSectors, taoTotalSectors_},
      [this] { RecordingEnded(); });
  return true;
}

void TDriveSelectorForm::CompleteShortTracks() {
  burned_ = Tracks;
  // Track-at-once now also writes each track's postgap, which the layout's data sectors leave
  // out.
  taoTotalSectors_ = TaoTotalSectors;
  for (size_t i = 0; i < burned_.size(); ++i) {
    TTrackImageData& track = burned_[i];
    const TTrackImageData* next = i + 1 < Tracks.size() ? &Tracks[i + 1] : nullptr;
    if (const int32_t added = CompleteShortTrack(Tracks[i], next).added; added > 0) {
      status_.Log(ShortTrackCompletedLine(i + 1, kMinTrackSectors - added, added));
      track.Postgap = std::max<int32_t>(track.Postgap, 0) + added;
    }
    taoTotalSectors_ += std::max(track.Postgap, 0);
  }
}

void TDriveSelectorForm::BuildCueSheet() {
  cueSheet_ = kl::BuildCueSheet(burned_, boxes_);
}

void TDriveSelectorForm::BuildLeadInToc() {
  leadInToc_ = kl::BuildLeadInToc(burned_, DiscType);
}

void TDriveSelectorForm::RecordingEnded() {
  if (status_.ErrorOccurred()) status_.Log(kLogRecordingAborted);
  if (status_.CancelRequested()) status_.Log(kLogRecordingCancelled);
  if (!status_.ErrorOccurred() && !status_.CancelRequested()) status_.Log(kLogRecordingComplete);
  if (EjectCD) StartStopUnit(scsi_, drive_.HaId, drive_.Target, StartStopAction::kEject);
  status_.AllowClose();
  SetCurrentThreadPriority(ThreadPriority::kNormal);
  running_ = false;
  if (OnRecordingEnded) OnRecordingEnded();
}

}  // namespace kl
