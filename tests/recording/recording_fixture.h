// A recorder to burn into: an emulated drive with a blank CD-R in a temporary folder, found by
// the same drive scan the program runs, and a status window whose log and bars the tests read.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console_status_view.h"
#include "platform/ui_thread.h"
#include "platform/worker_thread.h"
#include "recording/recording_params.h"
#include "scsi/device_layer.h"
#include "status/status_page.h"
#include "support/fake_clock.h"
#include "support/recording_status_view.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "vdrive/emulated_adapter.h"

namespace kl::test {

// Forwards every command to the drive and, after each WRITE it took, tells the hook the sectors
// written so far, on the thread that wrote: a test acts at an exact point of a recording (as a
// user pressing Cancel just then) although no writing thread waits for the window.
class WatchedTransport : public ScsiTransport {
 public:
  std::function<void(int64_t written)> afterWrite;

  void Watch(ScsiTransport* drive) { drive_ = drive; }
  int64_t Written() const { return written_; }
  int HostAdapterCount() override { return drive_->HostAdapterCount(); }
  void Execute(ScsiRequest& request) override {
    drive_->Execute(request);
    const uint8_t opcode = request.cdb[0];
    if ((opcode != kWrite10 && opcode != kWrite12) || request.status != kSrbStatusComplete ||
        request.scsiStatus != 0) {
      return;
    }
    const int64_t sectors = opcode == kWrite10
                                ? (request.cdb[7] << 8) | request.cdb[8]
                                : (int64_t{request.cdb[6]} << 24) | (request.cdb[7] << 16) |
                                      (request.cdb[8] << 8) | request.cdb[9];
    written_ += sectors;
    if (afterWrite) afterWrite(written_);
  }
  std::vector<ScsiAddress> DeviceAddresses() override { return drive_->DeviceAddresses(); }

 private:
  static constexpr uint8_t kWrite10 = 0x2A;
  static constexpr uint8_t kWrite12 = 0xAA;
  ScsiTransport* drive_ = nullptr;
  int64_t written_ = 0;
};

class RecordingFixture : public ::testing::Test {
 protected:
  void SetUp() override { OpenDrive(); }

  // (Re)opens the drive, reading the folder's faults.txt and settings afresh.
  void OpenDrive() {
    layer_.reset();
    std::string error;
    auto adapter = EmulatedAdapter::Open({DiscDir()}, error);
    ASSERT_TRUE(adapter) << error;
    layer_ = std::make_unique<DeviceLayer>(std::move(adapter), clock_);
    boxes_.Show(layer_->HostAdapterInquiry());
    ASSERT_EQ(layer_->RecorderList().size(), 1u);
  }

  // Writes the disc folder's faults.txt (and settings, same file) and reopens the drive.
  void SetFaults(const std::string& text) {
    layer_.reset();
    WriteFile(dir_ / "disc/faults.txt", std::vector<uint8_t>(text.begin(), text.end()));
    OpenDrive();
  }

  std::filesystem::path DiscDir() const { return dir_.Path() / "disc"; }
  const TDriveData& Recorder() const { return *layer_->RecorderList().front().drive; }
  ScsiContext Scsi() const { return layer_->Context(); }
  // The recording threads' commands pass through watched_.
  RecordingContext Context() {
    const ScsiContext drive = layer_->Context();
    watched_.Watch(&drive.transport);
    return {uiThread_, status_, {watched_, drive.clock}, boxes_};
  }
  // After the write that brings the sectors written from now on to `sectors` or more, runs
  // `act` once on the user-interface thread while the writing thread waits.
  void ActAfterWriting(int64_t sectors, std::function<void()> act) {
    const int64_t start = watched_.Written();
    watched_.afterWrite = [this, sectors, start, act = std::move(act),
                           acted = false](int64_t written) mutable {
      if (acted || written - start < sectors) return;
      acted = true;
      uiThread_.RunSync(act);
    };
  }
  RecordingParams Params(bool debug = false, bool test = false) const {
    RecordingParams params;
    params.drive = Recorder();
    params.debug = debug;
    params.testWrite = test;
    return params;
  }

  // Starts the thread with an end handler and runs the user-interface loop until it has run.
  void Run(WorkerThread& thread) {
    bool ended = false;
    thread.SetOnTerminate([&ended] { ended = true; });
    thread.Start();
    uiThread_.RunUntil([&ended] { return ended; });
    thread.WaitFor();
  }

  const std::vector<std::string>& Log() const { return view_.log; }

  TempDir dir_;
  ScriptedUiServices boxes_;
  // The drive's waits (spin-up, busy answers) pass at once.
  FakeClock clock_;
  std::unique_ptr<DeviceLayer> layer_;
  WatchedTransport watched_;
  EventLoopUiThread uiThread_;
  RecordingStatusView view_;
  TStatusPage status_{uiThread_, view_, "Kestralune"};
};

}  // namespace kl::test
