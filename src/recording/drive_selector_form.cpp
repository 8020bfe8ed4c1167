/*
 * Fills the lists of the recording setup, keeps speeds and methods in step with the selected
 * drive, and hands the choice to the recording. FormCreate lists the drives,
 * RecordersComboBoxChange copies the selected one into drive_, and OKButtonClick passes on what
 * Choice and Options gather. RecorderItems and offered_ are filled together, so one index serves
 * both.
 */
#include "recording/drive_selector_form.h"

#include "platform/settings.h"
#include "platform/ui_services.h"

namespace kl {
namespace {

// With three items 0 to 2 pass; -1, the mark of no selection, and 3 do not.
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
    // OnClose is looked up when the start succeeds, so it may be set after construction.
    if (OnClose) OnClose();
  };
}

void RecordingSetup::FormCreate() {
  // A stored value other than "1" leaves the box unchecked; without settings the field keeps its
  // value.
  if (settings_) VerifyAfterBurning = settings_->Read(kVerifyAfterBurningKey) == "1";
  if (settings_) AllowOverburning = settings_->Read(kAllowOverburningKey) == "1";
  FillRecorderItems();
  RecorderIndex = -1;
  if (RecorderItems.empty()) {
    boxes_.Error(kNoRecordersBox);
    return;
  }
  RecorderIndex = 0;
}

void RecordingSetup::FillRecorderItems() {
  RecorderItems.clear();
  offered_.clear();
  for (const TDriveListEntry& entry : recorders_) {
    RecorderItems.push_back(entry.text);
    offered_.push_back(entry.drive);
  }
  if (!AllDrives || !ProbeAgain) return;
  for (const TDriveListEntry& entry : *AllDrives) {
    // A drive already asked has nothing new to tell, and recorders are offered from their own
    // list.
    if (entry.drive->WriteMethodsProbed || entry.drive->IsRecorder) continue;
    RecorderItems.push_back(entry.text);
    offered_.push_back(entry.drive);
  }
}

bool RecordingSetup::ProbeChosen(const TDriveData& chosen) {
  // The address is kept to find the drive again, since its row may differ once the lists are
  // refilled.
  const uint8_t haId = chosen.HaId;
  const uint8_t target = chosen.Target;
  std::vector<BoxNotice> notices;
  const std::optional<std::string> busy = ProbeAgain(DriveAddressText(haId, target), notices);
  boxes_.Show(notices);
  if (busy) {
    boxes_.Error(*busy);
    return false;
  }
  // The lists were made again: the drive is found anew, a recorder now or gone from the list.
  FillRecorderItems();
  RecorderIndex = -1;
  for (size_t i = 0; i < offered_.size(); ++i) {
    if (offered_[i]->HaId == haId && offered_[i]->Target == target) {
      RecorderIndex = static_cast<int>(i);
    }
  }
  if (RecorderIndex >= 0) return true;
  boxes_.Error(NotARecorderText(DriveAddressText(haId, target)));
  RecorderIndex = RecorderItems.empty() ? -1 : 0;
  return false;
}

void RecordingSetup::RecordersComboBoxChange() {
  if (!Picks(offered_, RecorderIndex)) return;
  // The copied shared_ptr keeps the drive alive while ProbeChosen clears offered_; it is still
  // read after a failed probe. The probe stands last in the condition, so drives already asked are
  // not asked again.
  if (const auto chosen = offered_[static_cast<size_t>(RecorderIndex)];
      !chosen->WriteMethodsProbed && !chosen->IsRecorder && ProbeAgain && !ProbeChosen(*chosen)) {
    SpeedItems.clear();
    SpeedIndex = -1;
    MethodItems.clear();
    MethodIndex = -1;
    drive_ = *chosen;
    return;
  }
  // A probe may have refilled offered_ and moved RecorderIndex, so both are looked up anew.
  if (!Picks(offered_, RecorderIndex)) return;
  const TDriveData& selected = *offered_[static_cast<size_t>(RecorderIndex)];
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
  // An index outside its list leaves that part of the choice at its default.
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
  // The factory is handed over only when the box is checked.
  if (VerifyAfterBurning) options.verifier = Verifier;
  options.overburn = AllowOverburning;
  options.offerUnmount = OfferUnmount;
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
