// Starting a recording and seeing it to its end. StartRecording checks what can be checked
// before anything is sent to the recorder, then has a worker thread make sure a disc is ready
// (ReadinessCheck: a drive taking a disc in may answer "becoming ready" for many seconds, and
// the window goes on answering meanwhile). When it is, the disc is checked, the status window
// shown, the speed set, the method's table built and the threads started that write the disc;
// as those threads end, the track-at-once tracks are chained and the closing report is written.
// The Drive Selector's OK and the command line's burn both start a recording here.
//
// Everything but the waits for the drive runs on the user-interface thread, the threads' end
// handlers included.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/mounted_disc.h"
#include "platform/worker_thread.h"
#include "recording/burned_disc.h"
#include "recording/readiness_check.h"
#include "recording/recording_params.h"
#include "recording/recording_plan.h"
#include "recording/recording_run.h"
#include "scsi/drive_claim.h"
#include "scsi/drive_data.h"
#include "scsi/recording_method.h"

namespace kl {

class UiServices;

// The recorder and how it is to write.
struct RecorderChoice {
  TDriveData drive;
  // Nothing for a recorder that offers none.
  std::optional<RecordingMethod> method;
  // In kB/s, as the recorder's speed list carries it; kSpeedUnknown asks for its maximum.
  uint16_t writeSpeed = kSpeedUnknown;
};

struct RecordingOptions {
  bool ejectCD = true;
  bool softwareCache = true;
  // The recorder simulates: nothing is recorded.
  bool testBurn = false;
  // No WRITE is sent; every packet is logged instead.
  bool debug = false;
  // A layout longer than the disc promises to hold is burned all the same, after a log line.
  bool overburn = false;
  // The window the status window hides while it shows; none from the command line.
  std::function<void(bool visible)> ownerForm;
  // Given, a recording that ended well is read back and compared with what was sent before the
  // closing report; a test or debug burn, which records nothing, is not.
  VerifierFactory verifier;
  // Given, a recorder another program holds whose disc the desktop has mounted is offered to be
  // unmounted, and claimed again once it is.
  UnmountOfferFn offerUnmount;
};

class Recording {
 public:
  // Everything given, the scsi context's transport included, must outlive the object.
  Recording(UiThread& ui, UiServices& boxes, TStatusPage& status, ScsiContext scsi);
  // Goes only when no recording starts or runs: the threads report to it.
  ~Recording();
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // True when the start is under way: the readiness of the disc is being asked off this
  // thread, and OnStarting or OnNotStarted tells how it ends. False when nothing was started:
  // silently for an empty plan or while a recording starts or runs, otherwise after the box
  // that says why — a layout the method cannot burn or a recorder another program has (nothing
  // sent to the recorder in either case).
  // The recorder is claimed for this program alone and its tray locked from before the first
  // command until after the closing report (the disc ejected), whichever way the recording
  // ends. The start then ends without a recording, after the boxes that say why, when no disc is
  // ready after one load (the tray then opened) or the disc cannot take the layout: not a CD-R or
  // CD-RW, not blank, or too short for it (unless overburning; see disc_check.h). Nothing that
  // changes the disc is sent before.
  [[nodiscard]] bool StartRecording(const RecordingPlan& plan, const RecorderChoice& choice,
                                    RecordingOptions options);
  // A start under way ends without a recording when its readiness check is over, whatever the
  // check finds (the setup's dialog was cancelled meanwhile).
  void AbandonStart() { abandoned_ = starting_; }
  // While the start is under way, and while the recording runs.
  bool Runs() const { return starting_ || running_; }
  bool Starting() const { return starting_; }

  // Told once the disc is found ready, before the status window shows: the recording setup's
  // dialog closes then, so that the status window does not open under it.
  std::function<void()> OnStarting;
  // Told when a start under way ends without a recording, after its boxes.
  std::function<void()> OnNotStarted;

 private:
  // Claims the recorder, offering to unmount a disc the desktop mounted; false after the box
  // that says why not.
  bool ClaimRecorder();
  // The start on the user-interface thread once the readiness check has ended.
  void ReadinessEnded();
  // True when the recording has begun: the disc checked, the threads started.
  bool Begin();
  // Logs and makes the tracks the writers get; the plan's own tracks stay as they are.
  void CompleteShortTracks();
  void BuildCueSheet();
  void BuildLeadInToc();
  void RecordingEnded();
  // True when the verification has started; Finish follows when it ends.
  bool StartVerify();
  // The closing report, the eject, and the window free to close.
  void Finish();
  // Unlocks the tray and lets the recorder go, once the recording is over or has not started.
  void ReleaseDrive();
  RecordingContext Context();
  RecordingParams Params() const;

  UiThread& ui_;
  UiServices& boxes_;
  TStatusPage& status_;
  ScsiContext scsi_;
  RecordingPlan plan_;
  TDriveData drive_;
  RecordingMethod method_ = RecordingMethod::kDiscAtOnce;
  RecordingOptions options_;
  uint16_t writeSpeed_ = kSpeedUnknown;
  std::vector<uint8_t> cueSheet_;
  std::vector<uint8_t> leadInToc_;
  std::vector<TTrackImageData> burned_;
  int64_t taoTotalSectors_ = 0;
  bool starting_ = false;
  bool abandoned_ = false;
  bool running_ = false;
  bool cacheOn_ = true;
  bool verifying_ = false;
  // Kept until the next start: it ends while its own end handler is on its way.
  std::unique_ptr<ReadinessCheck> readiness_;
  // The recorder, held from the start to the end of the recording.
  DriveClaim claim_;
  // The recording's threads, the write cache with them.
  RecordingRun run_;
  // Kept until the next recording: it ends while its own end handler is on its way.
  std::unique_ptr<WorkerThread> verifier_;
};

}  // namespace kl
