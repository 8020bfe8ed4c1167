// Starting a recording: the checks made before anything is sent that would change the disc, the
// readiness of the disc, and a recording seen through to its closing report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "recording/burn_check.h"
#include "recording/recording_methods.h"
#include "recording/recording_texts.h"
#include "recording/setup_texts.h"
#include "recording/start_recording.h"
#include "recording_fixture.h"
#include "scsi/drive_pages.h"
#include "scsi/mmc_commands.h"
#include "scsi/scsi_texts.h"
#include "scsi/sense_info.h"
#include "vdrive/disc_folder.h"

namespace kl::test {
namespace {

// Counts the waits of the test's own thread, which pass at once; a wait on any other thread
// holds until released.
class HeldClock : public Clock {
 public:
  void SleepMs(uint32_t /*ms*/) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (std::this_thread::get_id() == owner_) {
      ++ownerWaits_;
      return;
    }
    waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  }
  // True once another thread waits (false if none has within a minute, not to hang the test).
  bool AwaitWaiter() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [this] { return waiting_; });
  }
  void Release() {
    const std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int OwnerWaits() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return ownerWaits_;
  }

 private:
  const std::thread::id owner_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool released_ = false;
  int ownerWaits_ = 0;
};

// The emulated recorder behind a transport that, after the first WRITE the recorder took, tries
// to eject the disc as a user pressing the drive's button would; its answer tells whether the
// tray was locked.
class EjectDuringWrite : public ScsiTransport {
 public:
  explicit EjectDuringWrite(std::unique_ptr<EmulatedAdapter> drive) : drive_(std::move(drive)) {}

  int HostAdapterCount() override { return drive_->HostAdapterCount(); }
  std::vector<ScsiAddress> DeviceAddresses() override { return drive_->DeviceAddresses(); }
  std::unique_ptr<ScsiClaim> Claim(uint8_t haId, uint8_t target, std::string& failure) override {
    return drive_->Claim(haId, target, failure);
  }
  void Execute(ScsiRequest& request) override {
    drive_->Execute(request);
    if (request.cdb[0] != 0x2A || request.status != kSrbStatusComplete || tried_.exchange(true)) {
      return;
    }
    ScsiRequest eject = Eject(request.haId, request.target);
    drive_->Execute(eject);
    std::lock_guard lock(mutex_);
    answer_ = eject;
  }
  static ScsiRequest Eject(uint8_t haId, uint8_t target) {
    ScsiRequest eject;
    eject.haId = haId;
    eject.target = target;
    eject.cdbLength = 6;
    eject.cdb = {0x1B, 0, 0, 0, 0x02, 0};
    return eject;
  }
  std::optional<ScsiRequest> Answer() {
    std::lock_guard lock(mutex_);
    return answer_;
  }

 private:
  std::unique_ptr<EmulatedAdapter> drive_;
  std::atomic<bool> tried_ = false;
  std::mutex mutex_;
  std::optional<ScsiRequest> answer_;
};

class StartRecordingTest : public RecordingFixture {
 protected:
  std::unique_ptr<Recording> MakeRecording(std::optional<ScsiContext> scsi = std::nullopt) {
    auto recording = std::make_unique<Recording>(uiThread_, boxes_, status_, scsi.value_or(Scsi()));
    recording->OnStarting = [this] {
      ++started_;
      // The setup's dialog closes before the status window opens.
      EXPECT_FALSE(status_.Shown());
    };
    recording->OnNotStarted = [this] { ++notStarted_; };
    return recording;
  }

  // Starts the recording and runs the loop until the start has ended: true when the recording
  // has begun (it may have ended by then too).
  bool Began(Recording& recording, const RecordingPlan& plan, const RecorderChoice& choice,
             RecordingOptions options) {
    const int before = started_;
    if (!recording.StartRecording(plan, choice, std::move(options))) return false;
    uiThread_.RunUntil([&recording] { return !recording.Starting(); });
    return started_ > before;
  }

  RecorderChoice Choice(const TDriveData& drive, std::optional<RecordingMethod> method =
                                                     RecordingMethod::kDiscAtOnce) const {
    RecorderChoice choice;
    choice.drive = drive;
    choice.method = method;
    return choice;
  }

  // A 2352-byte audio track of `sectors` sectors in its own file.
  TTrackImageData AudioTrack(const std::string& name, int32_t sectors, int64_t fileBytes = -1) {
    const std::string path = dir_ / name;
    WriteFile(path, std::vector<uint8_t>(
                        static_cast<size_t>(fileBytes < 0 ? sectors * 2352LL : fileBytes), 0x5A));
    TTrackImageData track;
    track.Mode = TrackMode::kAudio;
    track.SourceBPS = 2352;
    track.Pregap = 150;
    track.SizeInSectors = sectors;
    track.SizeInBytes = sectors * 2352;
    track.EndOffset = track.SizeInBytes;
    track.Indexes[0] = {1, 0, sectors};
    track.IndexCount = 1;
    track.FileName = path;
    return track;
  }

  static RecordingPlan Plan(std::vector<TTrackImageData> tracks) {
    RecordingPlan plan;
    for (const TTrackImageData& track : tracks) {
      plan.totalSectors += track.Pregap + track.SizeInSectors;
      plan.taoTotalSectors += track.SizeInSectors;
    }
    plan.tracks = std::move(tracks);
    return plan;
  }

  int started_ = 0;
  int notStarted_ = 0;
};

TEST_F(StartRecordingTest, RefusesWhatCannotBeBurnedBeforeSendingAnything) {
  auto recording = MakeRecording();
  // An empty layout: nothing at all happens.
  EXPECT_FALSE(recording->StartRecording({}, Choice(Recorder()), {}));
  EXPECT_TRUE(boxes_.Boxes().empty());

  struct Case {
    const char* what;
    std::vector<TTrackImageData> tracks;
    std::string boxStart;
    std::optional<RecordingMethod> method = RecordingMethod::kDiscAtOnce;
  };
  // A pressed album's one-second track: the next track continues its file.
  const TTrackImageData oneSecond = AudioTrack("album.bin", 75, 475 * 2352);
  TTrackImageData albumNext = AudioTrack("album.bin", 400, 475 * 2352);
  albumNext.StartOffset = 75 * 2352;
  // Modes with no block type: a cue sheet's CD+G, a track no import gave a mode.
  TTrackImageData cdg = AudioTrack("cdg.bin", 400);
  cdg.Mode = TrackMode::kOther;
  cdg.ModeWord = "Cdg";
  TTrackImageData modeless = cdg;
  modeless.ModeWord.clear();
  TTrackImageData missing = AudioTrack("gone.bin", 400);
  missing.FileName = dir_ / "not-there.bin";
  const std::vector<Case> cases = {
      {"no method", {AudioTrack("a.bin", 400)}, std::string(kNoRecordingMethodBox), std::nullopt},
      {"missing file", {missing}, "Cannot burn: the image file of track 1 cannot be read"},
      {"short file",
       {AudioTrack("a.bin", 400), AudioTrack("short.bin", 400, 399 * 2352)},
       "Cannot burn: the image file of track 2 is shorter than the track (938448 bytes, "
       "940800 needed)"},
      {"short track of an album",
       {AudioTrack("a.bin", 400), oneSecond, albumNext},
       "Cannot burn: track 2 is shorter than 4 seconds (300 sectors), which recorders refuse, and "
       "cannot be completed: the next track follows it in the same file."},
      {"CD+G track",
       {AudioTrack("a.bin", 400), cdg},
       "Cannot burn: track 2 is of mode Cdg, which no recorder writes."},
      {"track without a mode",
       {modeless},
       "Cannot burn: track 1 is of mode (none), which no recorder writes.",
       RecordingMethod::kTrackAtOnce},
      {"100 tracks", std::vector<TTrackImageData>(100, AudioTrack("t.bin", 300)),
       "Cannot burn: a CD holds at most 99 tracks, and the layout has 100."},
  };
  for (const Case& c : cases) {
    boxes_.Clear();
    EXPECT_FALSE(recording->StartRecording(Plan(c.tracks), Choice(Recorder(), c.method), {}))
        << c.what;
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << c.what;
    EXPECT_EQ(boxes_.Boxes()[0].kind, BoxKind::kError);
    EXPECT_EQ(boxes_.Boxes()[0].text.rfind(c.boxStart, 0), 0u) << boxes_.Boxes()[0].text;
    EXPECT_FALSE(status_.Shown()) << c.what;
    EXPECT_EQ(started_, 0) << c.what;
  }
  // 99 tracks are a disc.
  EXPECT_EQ(BurnRefusal(std::vector<TTrackImageData>(99, AudioTrack("t.bin", 300))), std::nullopt);
}

// A recorder that never gets ready: the window's thread is not the one that waits for it. The
// start returns while the drive is still being asked; then each TEST UNIT READY's time-out box
// (one each, however many attempts) comes before the setup's own refusal, and nothing starts.
TEST_F(StartRecordingTest, ARecorderThatStaysBusyIsWaitedForOffTheWindowsThread) {
  SetFaults("not-ready 1000000\n");
  HeldClock held;
  auto recording = MakeRecording(ScsiContext{Scsi().transport, held});
  // Should the test stop early, the waiting thread is let go before the recording is.
  const struct ReleaseAtEnd {
    HeldClock& clock;
    ~ReleaseAtEnd() { clock.Release(); }
  } releaseAtEnd{held};
  ASSERT_TRUE(recording->StartRecording(Plan({AudioTrack("a.bin", 400)}), Choice(Recorder()), {}));
  ASSERT_TRUE(held.AwaitWaiter());
  EXPECT_EQ(held.OwnerWaits(), 0);
  EXPECT_TRUE(recording->Starting());
  EXPECT_TRUE(boxes_.Boxes().empty());
  // A second start meanwhile is no start.
  EXPECT_FALSE(recording->StartRecording(Plan({AudioTrack("b.bin", 400)}), Choice(Recorder()), {}));

  held.Release();
  uiThread_.RunUntil([&recording] { return !recording->Starting(); });
  // TEST UNIT READY twice, before and after the load.
  std::vector<std::string> expected(2, std::string(kOperationTimedOutText));
  expected.emplace_back(kTestUnitReadyFailedBox);
  EXPECT_EQ(boxes_.BoxTexts(), expected);
  EXPECT_EQ(held.OwnerWaits(), 0);
  EXPECT_FALSE(status_.Shown());
  EXPECT_FALSE(recording->Runs());
  EXPECT_EQ(started_, 0);
  EXPECT_EQ(notStarted_, 1);
}

TEST_F(StartRecordingTest, NoDiscAfterOneLoadStartsNothingAndLeavesTheTrayOpen) {
  // The tray is opened and the disc held elsewhere: loading cannot bring it back.
  ASSERT_TRUE(StartStopUnit(Scsi(), 0, 0, StartStopAction::kEject).ok());
  std::string error;
  const auto holder = vdrive::DiscFolder::Open(DiscDir(), 0, error);
  ASSERT_TRUE(holder) << error;

  auto recording = MakeRecording();
  for (const uint16_t buffer : {0, 511, 512}) {
    TDriveData small = Recorder();
    small.BufferSize = buffer;
    boxes_.Clear();
    EXPECT_FALSE(Began(*recording, Plan({AudioTrack("a.bin", 400)}), Choice(small), {}));
    std::vector<std::string> expected;
    if (buffer == 511) expected.push_back(SmallBufferWarning(511));
    expected.emplace_back(kTestUnitReadyFailedBox);
    EXPECT_EQ(boxes_.BoxTexts(), expected) << buffer;
    if (buffer == 511) {
      EXPECT_EQ(boxes_.Boxes()[0].kind, BoxKind::kWarning);
    }
    EXPECT_FALSE(status_.Shown());
    EXPECT_EQ(started_, 0);
  }
  EXPECT_EQ(SmallBufferWarning(511),
            "Kestralune has detected that your CDR has a critically small amount of hardware "
            "write cache (511k).  It is absolutely imperative that you close all other "
            "unnecessary applications at this time.  Press OK to proceed with the burn.");
}

// One recording at a time: a second start while the first runs does nothing; the first goes on
// to its closing report, and the plan it was given is its own.
TEST_F(StartRecordingTest, ARecordingRunsToItsReportAndIsTheOnlyOne) {
  for (const RecordingMethod method :
       {RecordingMethod::kDiscAtOnce, RecordingMethod::kSessionAtOnce,
        RecordingMethod::kTrackAtOnce}) {
    SCOPED_TRACE(RecordingMethodText(method));
    SetFaults("");
    view_.log.clear();
    boxes_.Clear();
    started_ = 0;
    auto recording = MakeRecording();
    RecordingPlan plan = Plan({AudioTrack("a.bin", 300), AudioTrack("b.bin", 300)});
    RecordingOptions options;
    options.testBurn = true;
    options.softwareCache = method != RecordingMethod::kSessionAtOnce;
    std::vector<bool> ownerShown;
    options.ownerForm = [&ownerShown](bool visible) { ownerShown.push_back(visible); };
    // As it starts (its threads may end soon after), it runs and is the only one.
    bool secondStarted = true;
    recording->OnStarting = [&, starting = recording->OnStarting] {
      starting();
      EXPECT_TRUE(recording->Runs());
      secondStarted = recording->StartRecording(Plan({AudioTrack("c.bin", 300)}),
                                                Choice(Recorder(), method), options);
    };
    ASSERT_TRUE(Began(*recording, plan, Choice(Recorder(), method), options));
    plan.tracks.clear();
    EXPECT_EQ(started_, 1);
    EXPECT_FALSE(secondStarted);
    EXPECT_TRUE(status_.Shown());
    EXPECT_EQ(ownerShown, std::vector<bool>{false});
    uiThread_.RunUntil([this] { return status_.CloseAllowed(); });
    EXPECT_FALSE(recording->Runs());
    EXPECT_TRUE(boxes_.Boxes().empty()) << boxes_.BoxTexts().front();
    ASSERT_GE(Log().size(), 4u);
    EXPECT_EQ(Log()[0],
              std::string(kLogRecordingDevice) + Recorder().VendorId + " " + Recorder().ProductId);
    EXPECT_EQ(Log()[1], options.softwareCache ? kLogCacheEnabled : kLogCacheDisabled);
    EXPECT_EQ(Log()[2], "");
    EXPECT_EQ(Log()[Log().size() - 2], kLogRecordingComplete);
    EXPECT_EQ(Log().back(), kLogTestNothingWritten);
    EXPECT_EQ(status_.OperationCaption(), kOperationTestBurning);
    EXPECT_TRUE(status_.Close());
    EXPECT_EQ(ownerShown, (std::vector<bool>{false, true}));
  }
}

TEST_F(StartRecordingTest, TheTrayIsLockedWhileARecordingRunsAndFreedWhenItFails) {
  SetFaults("write-error 400\n");
  std::string error;
  auto adapter = EmulatedAdapter::Open({DiscDir()}, error);
  ASSERT_TRUE(adapter) << error;
  auto watched = std::make_unique<EjectDuringWrite>(std::move(adapter));
  EjectDuringWrite& drive = *watched;
  layer_ = std::make_unique<DeviceLayer>(std::move(watched), clock_);
  boxes_.Show(layer_->HostAdapterInquiry());
  ASSERT_EQ(layer_->RecorderList().size(), 1u);

  auto recording = MakeRecording();
  RecordingOptions options;
  options.ejectCD = false;
  ASSERT_TRUE(
      recording->StartRecording(Plan({AudioTrack("a.bin", 600)}), Choice(Recorder()), options));
  uiThread_.RunUntil([this] { return status_.CloseAllowed(); });
  EXPECT_TRUE(status_.ErrorOccurred());

  const std::optional<ScsiRequest> during = drive.Answer();
  ASSERT_TRUE(during);
  EXPECT_EQ(during->sense[2] & 0x0F, kSenseRemovalPrevented.SenseKey);
  EXPECT_EQ(during->sense[12], kSenseRemovalPrevented.ASC);
  EXPECT_EQ(during->sense[13], kSenseRemovalPrevented.ASCQ);
  // After the failure the user takes the spoilt disc out.
  ScsiRequest after = EjectDuringWrite::Eject(Recorder().HaId, Recorder().Target);
  Scsi().transport.Execute(after);
  EXPECT_EQ(after.status, kSrbStatusComplete);
}

// The emulated recorder as a real one whose disc the desktop has mounted: its block device is
// /dev/sr7, and it cannot be claimed until the disc is unmounted.
class MountedDisc : public ScsiTransport {
 public:
  explicit MountedDisc(std::unique_ptr<EmulatedAdapter> drive) : drive_(std::move(drive)) {}

  int HostAdapterCount() override { return drive_->HostAdapterCount(); }
  std::vector<ScsiAddress> DeviceAddresses() override { return drive_->DeviceAddresses(); }
  void Execute(ScsiRequest& request) override { drive_->Execute(request); }
  std::unique_ptr<ScsiClaim> Claim(uint8_t haId, uint8_t target, std::string& failure) override {
    if (mounted) {
      failure = kDriveInUseText;
      return nullptr;
    }
    return drive_->Claim(haId, target, failure);
  }
  std::string BlockDevicePath(uint8_t /*haId*/, uint8_t /*target*/) override { return "/dev/sr7"; }

  bool mounted = false;

 private:
  std::unique_ptr<EmulatedAdapter> drive_;
};

// A recorder held by a mounted disc: the user is offered to unmount it; unmounted, the burn
// goes on; kept mounted, or not offered at all, the busy box refuses the burn.
TEST_F(StartRecordingTest, AMountedDiscIsOfferedToBeUnmountedBeforeTheBurnIsRefused) {
  std::string error;
  auto adapter = EmulatedAdapter::Open({DiscDir()}, error);
  ASSERT_TRUE(adapter) << error;
  auto transport = std::make_unique<MountedDisc>(std::move(adapter));
  MountedDisc& drive = *transport;
  layer_ = std::make_unique<DeviceLayer>(std::move(transport), clock_);
  boxes_.Show(layer_->HostAdapterInquiry());
  ASSERT_EQ(layer_->RecorderList().size(), 1u);

  const struct {
    const char* what;
    std::optional<UnmountOffer> answer;  // none: no offer can be made
    bool starts;
  } cases[] = {
      {"unmounted", UnmountOffer::kUnmounted, true},
      {"kept mounted", UnmountOffer::kDeclined, false},
      {"unmounting failed", UnmountOffer::kFailed, false},
      {"no offer", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drive.mounted = true;
    boxes_.Clear();
    std::vector<std::string> offered;
    RecordingOptions options;
    options.testBurn = true;
    if (c.answer) {
      options.offerUnmount = [&](const std::string& device) {
        offered.push_back(device);
        if (*c.answer == UnmountOffer::kUnmounted) drive.mounted = false;
        return *c.answer;
      };
    }
    auto recording = MakeRecording();
    const bool started =
        recording->StartRecording(Plan({AudioTrack("a.bin", 600)}), Choice(Recorder()), options);
    EXPECT_EQ(started, c.starts);
    EXPECT_EQ(offered,
              c.answer ? std::vector<std::string>{"/dev/sr7"} : std::vector<std::string>{});
    if (started) {
      uiThread_.RunUntil([this] { return status_.CloseAllowed(); });
      EXPECT_FALSE(status_.ErrorOccurred());
    } else if (c.answer != UnmountOffer::kFailed) {
      ASSERT_EQ(boxes_.BoxTexts().size(), 1u);
      EXPECT_NE(boxes_.BoxTexts()[0].find(kDriveInUseText), std::string::npos);
    } else {
      EXPECT_TRUE(boxes_.Boxes().empty());  // the failure was told by the offer
    }
  }
}

}  // namespace
}  // namespace kl::test
