// The recording setup ("Drive Selector"): the choice of recorder, speed, method and options, and
// OK, which checks the disc, shows the status window, sets the speed, builds the method's table
// and starts the threads that write the disc (RecordingRun, which also chains a track-at-once
// recording's tracks). It owns the closing report when they have ended.
//
// Windowless: the controls are the public fields below; a window binds them and calls the
// handlers, the command line sets them and calls OK. Every handler runs on the user-interface
// thread, the threads' end handlers included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/modes.h"
#include "formats/track_types.h"
#include "platform/worker_thread.h"
#include "recording/recording_params.h"
#include "recording/recording_run.h"
#include "scsi/drive_data.h"

namespace kl {

class UiServices;

inline constexpr std::string_view kDriveSelectorCaption = "Drive Selector";
inline constexpr std::string_view kRecordingDeviceLabel = "Recording Device";
inline constexpr std::string_view kWritingSpeedLabel = "Writing Speed";
inline constexpr std::string_view kRecordingMethodLabel = "Recording Method";
inline constexpr std::string_view kEjectCdCaption = "Eject CD";
inline constexpr std::string_view kEnableSoftwareCacheCaption = "Enable Software Cache";
inline constexpr std::string_view kTestBurnCaption = "Test Burn";
inline constexpr std::string_view kDebugCaption = "Debug";

inline constexpr std::string_view kNoRecordersBox = "There are no detected recording devices!";
inline constexpr std::string_view kTestUnitReadyFailedBox =
    "Test Unit Ready failed - Please make sure CD is in drive";
inline constexpr std::string_view kOperationTestBurning = "[Test Burning]";
inline constexpr std::string_view kOperationBurning = "[Burning]";
inline constexpr std::string_view kLogRecordingDevice = "Recording Device is ";
inline constexpr std::string_view kLogCacheEnabled = "Software cache is enabled";
inline constexpr std::string_view kLogCacheDisabled = "Software cache is disabled";
inline constexpr std::string_view kLogSpeedNotSet =
    "Unable to set recording speed - Continuing at current setting";

// The warning of a recorder with less than 512 KiB of buffer.
std::string SmallBufferWarning(uint16_t bufferKiB);

// One entry of the method list; the code is ModeSelect10's write method.
struct TRecordingMethodEntry {
  int code = 0;
  std::string_view text;
};
inline constexpr std::string_view kMethodSaoText = "Session at Once (SAO)";
inline constexpr std::string_view kMethodDaoText = "Disk at Once (DAO)";
inline constexpr std::string_view kMethodTaoText = "Track at Once (TAO)";
// SAO, DAO, TAO, each only when the recorder accepted it.
std::vector<TRecordingMethodEntry> RecordingMethods(const TDriveData& drive);

class TDriveSelectorForm {
 public:
  // The lists and the scsi context must outlive the form.
  TDriveSelectorForm(UiThread& ui, UiServices& boxes, TStatusPage& status, ScsiContext scsi,
                     const TDriveList& recorders);
  ~TDriveSelectorForm();
  TDriveSelectorForm(const TDriveSelectorForm&) = delete;
  TDriveSelectorForm& operator=(const TDriveSelectorForm&) = delete;

  // ---- handlers ----
  void FormCreate();
  void FormShow() { RecordersComboBoxChange(); }
  void RecordersComboBoxChange();
  // True when the dialog closed because the recording has started.
  bool OKButtonClick();
  void CancelButtonClick();

  // ---- controls ----
  std::vector<std::string> RecorderItems;
  int RecorderIndex = -1;
  TSpeedList SpeedItems;
  int SpeedIndex = -1;
  std::vector<TRecordingMethodEntry> MethodItems;
  int MethodIndex = -1;
  bool EjectCD = true;
  bool EnableSoftwareCache = true;
  bool TestBurn = true;
  bool Debug = false;

  // ---- inputs, set by the layout before each showing ----
  std::vector<TTrackImageData> Tracks;
  SessionFormat DiscType = SessionFormat::kCdDaOrCdRom;
  // Every sector the layout records, short tracks completed; the track-at-once count is of the
  // tracks' data from INDEX 01 on, postgaps not included.
  int64_t TotalSectors = 0;
  int64_t TaoTotalSectors = 0;
  // The window the status window hides while it shows.
  std::function<void(bool visible)> OwnerForm;
  // Told when the dialog closes (OK that started a recording, or Cancel).
  std::function<void()> OnClose;
  // Told after the closing report of a recording.
  std::function<void()> OnRecordingEnded;

  // ---- state ----
  const TDriveData& Drive() const { return drive_; }
  const std::vector<uint8_t>& CueSheet() const { return cueSheet_; }
  const std::vector<uint8_t>& LeadInToc() const { return leadInToc_; }
  // The tracks handed to the writers: the layout's, each short track completed.
  const std::vector<TTrackImageData>& BurnedTracks() const { return burned_; }
  bool RecordingRuns() const { return running_; }

 private:
  // Logs and makes the tracks the writers get; the layout's own rows stay as they are.
  void CompleteShortTracks();
  void BuildCueSheet();
  void BuildLeadInToc();
  void RecordingEnded();
  RecordingContext Context();
  RecordingParams Params() const;

  UiThread& ui_;
  UiServices& boxes_;
  TStatusPage& status_;
  ScsiContext scsi_;
  const TDriveList& recorders_;
  TDriveData drive_;
  std::vector<uint8_t> cueSheet_;
  std::vector<uint8_t> leadInToc_;
  std::vector<TTrackImageData> burned_;
  int64_t taoTotalSectors_ = 0;
  bool running_ = false;
  bool cacheOn_ = true;
  // The recording's threads, the write cache with them.
  RecordingRun recording_;
};

}  // namespace kl
