#include "recording/drive_selector_form.h"

#include "platform/settings.h"
#include "platform/ui_services.h"

namespace kl {
namespace {

template <typename List>
bool Picks(const List& items, int index) {
  return index >= 0 && static_cast<size_t>(index) < items.size();
}

}  // namespace

RecordingSetup::RecordingSetup(UiThread& ui, UiServices& boxes, TStatusPage& status,
                               ScsiContext scsi, const TDriveList& recorders, Settings* settings)
    : boxes_(boxes),
      recorders_(recorders),
      settings_(settings),
      recording_(ui, boxes, status, scsi) {
  // The dialog closes once the disc is found ready, before the status window shows.
  recording_.OnStarting = [this] {
    if (OnClose) OnClose();
  };
}

void RecordingSetup::FormCreate() {
  if (settings_) VerifyAfterBurning = settings_->Read(kVerifyAfterBurningKey) == "1";
  if (settings_) AllowOverburning = settings_->Read(kAllowOverburningKey) == "1";
  RecorderItems.clear();
  RecorderIndex = -1;
  if (recorders_.empty()) {
    boxes_.Error(kNoRecordersBox);
    return;
  }
  for (const TDriveListEntry& entry : recorders_) RecorderItems.push_back(entry.text);
  RecorderIndex = 0;
}

void RecordingSetup::RecordersComboBoxChange() {
  if (!Picks(recorders_, RecorderIndex)) return;
  const TDriveData& selected = *recorders_[static_cast<size_t>(RecorderIndex)].drive;
  SpeedItems = selected.WriteSpeeds;
  SpeedIndex = SpeedItems.empty() ? -1 : 0;
  MethodItems = RecordingMethods(selected);
  MethodIndex = MethodItems.empty() ? -1 : 0;
  drive_ = selected;
}

void RecordingSetup::CancelButtonClick() {
  recording_.AbandonStart();
  if (OnClose) OnClose();
}

RecorderChoice RecordingSetup::Choice() const {
  RecorderChoice choice;
  choice.drive = drive_;
  if (Picks(MethodItems, MethodIndex)) {
    choice.method = MethodItems[static_cast<size_t>(MethodIndex)];
  }
  if (Picks(SpeedItems, SpeedIndex)) {
    choice.writeSpeed = SpeedItems[static_cast<size_t>(SpeedIndex)].kbPerSecond;
  }
  return choice;
}

RecordingOptions RecordingSetup::Options() const {
  RecordingOptions options;
  options.ejectCD = EjectCD;
  options.softwareCache = EnableSoftwareCache;
  options.testBurn = TestBurn;
  options.debug = Debug;
  if (VerifyAfterBurning) options.verifier = Verifier;
  options.overburn = AllowOverburning;
  options.ownerForm = OwnerForm;
  return options;
}

bool RecordingSetup::OKButtonClick() {
  // A box the settings cannot remember is no reason to hold the recording back; it costs only
  // the box's state at the next start.
  if (settings_) {
    (void)settings_->Write(kVerifyAfterBurningKey, VerifyAfterBurning ? "1" : "0");
    (void)settings_->Write(kAllowOverburningKey, AllowOverburning ? "1" : "0");
  }
  return recording_.StartRecording(Plan, Choice(), Options());
}

}  // namespace kl
