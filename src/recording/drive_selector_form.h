// The recording setup ("Drive Selector"): the choice of recorder, speed, method and options.
// OK starts the recording with them (start_recording.h), which goes on in its threads once the
// dialog has closed.
//
// Windowless: the controls are the public fields below; a window binds them and calls the
// handlers. Every handler runs on the user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recording/recording_methods.h"
#include "recording/recording_plan.h"
#include "recording/setup_texts.h"
#include "recording/start_recording.h"
#include "scsi/drive_data.h"

namespace kl {

class Settings;
class UiServices;

inline constexpr std::string_view kDriveSelectorCaption = "Drive Selector";
inline constexpr std::string_view kRecordingDeviceLabel = "Recording Device";
inline constexpr std::string_view kWritingSpeedLabel = "Writing Speed";
inline constexpr std::string_view kRecordingMethodLabel = "Recording Method";
inline constexpr std::string_view kEjectCdCaption = "Eject CD";
inline constexpr std::string_view kEnableSoftwareCacheCaption = "Enable Software Cache";
inline constexpr std::string_view kTestBurnCaption = "Test Burn";
inline constexpr std::string_view kDebugCaption = "Debug";
inline constexpr std::string_view kDebugTip =
    "Goes through the whole recording and logs every step and packet, but sends no data to the "
    "recorder: nothing is written to the disc";
inline constexpr std::string_view kVerifyAfterBurningCaption = "Verify after burning";
// The settings key that remembers the Verify box: "1" checked, "0" not.
inline constexpr std::string_view kVerifyAfterBurningKey = "VerifyAfterBurning";
inline constexpr std::string_view kAllowOverburningCaption = "Allow overburning";
// The settings key that remembers the overburning box: "1" checked, "0" not.
inline constexpr std::string_view kAllowOverburningKey = "AllowOverburning";

class RecordingSetup {
 public:
  // The lists, the scsi context and the settings must outlive the setup, which goes only when
  // no recording runs. Without settings the Verify and overburning boxes are not remembered.
  RecordingSetup(UiThread& ui, UiServices& boxes, TStatusPage& status, ScsiContext scsi,
                 const TDriveList& recorders, Settings* settings = nullptr);
  RecordingSetup(const RecordingSetup&) = delete;
  RecordingSetup& operator=(const RecordingSetup&) = delete;

  // ---- handlers ----
  void FormCreate();
  void FormShow() { RecordersComboBoxChange(); }
  void RecordersComboBoxChange();
  // True when the start is under way: the dialog closes (OnClose) once the disc is found
  // ready, and stays open when the start ends without a recording. The overburning and verify
  // boxes are remembered in the settings either way.
  bool OKButtonClick();
  // Closes the dialog; a start under way then ends without a recording.
  void CancelButtonClick();

  // ---- controls ----
  std::vector<std::string> RecorderItems;
  int RecorderIndex = -1;
  TSpeedList SpeedItems;
  int SpeedIndex = -1;
  std::vector<RecordingMethod> MethodItems;
  int MethodIndex = -1;
  bool EjectCD = true;
  bool EnableSoftwareCache = true;
  bool TestBurn = true;
  bool Debug = false;
  // Read the disc back after a real burn; as the settings last kept it at OK.
  bool VerifyAfterBurning = false;
  // A layout longer than the disc is burned after a warning line instead of being refused.
  bool AllowOverburning = false;

  // ---- inputs, set by the layout before each showing ----
  RecordingPlan Plan;
  // The window the status window hides while it shows.
  std::function<void(bool visible)> OwnerForm;
  // Makes the verification the Verify box asks for; without it the box does nothing.
  VerifierFactory Verifier;
  // Offers to unmount the disc of a recorder the desktop has mounted; without it such a
  // recorder is refused as busy.
  UnmountOfferFn OfferUnmount;
  // Told when the dialog closes (OK that started a recording, or Cancel); a recording that runs
  // and no longer starts tells which.
  std::function<void()> OnClose;
  // Set before FormCreate, both or neither: every drive of the scan, and how to ask a drive
  // again (DeviceLayer::ProbeAgain). A drive the scan could not claim (another program held it,
  // its write methods never asked) is offered after the recorders and asked when chosen; one
  // still held is refused with the box that says why, and one that writes nothing leaves the
  // list.
  const TDriveList* AllDrives = nullptr;
  std::function<std::optional<std::string>(std::string_view address,
                                           std::vector<BoxNotice>& notices)>
      ProbeAgain;

  // ---- state ----
  // The recorder selected in the list.
  const TDriveData& Drive() const { return drive_; }
  // While the start OK began is under way, and while the recording runs.
  bool RecordingRuns() const { return recording_.Runs(); }
  // While the start is under way: the recorder is being asked for a ready disc.
  bool RecordingStarts() const { return recording_.Starting(); }

 private:
  // What the controls choose.
  RecorderChoice Choice() const;
  // RecorderItems and offered_ from the lists as they are now.
  void FillRecorderItems();
  // Asks a drive the scan could not claim again; false when it is still held or writes nothing
  // (the lists then changed, and the boxes were shown).
  bool ProbeChosen(const TDriveData& chosen);
  RecordingOptions Options() const;

  UiServices& boxes_;
  const TDriveList& recorders_;
  // The drives behind RecorderItems, line for line.
  std::vector<std::shared_ptr<const TDriveData>> offered_;
  Settings* settings_;
  TDriveData drive_;
  Recording recording_;
};

}  // namespace kl
