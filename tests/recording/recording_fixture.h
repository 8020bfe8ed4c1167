// A recorder to burn into: an emulated drive with a blank CD-R in a temporary folder, found by
// the same drive scan the program runs, and a status window whose log and bars the tests read.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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

class RecordingFixture : public ::testing::Test {
 protected:
  void SetUp() override { OpenDrive(); }

  // (Re)opens the drive, reading the folder's faults.txt and settings afresh.
  void OpenDrive() {
    layer_.reset();
    std::string error;
    auto adapter = EmulatedAdapter::Open({DiscDir()}, error);
    ASSERT_TRUE(adapter) << error;
    layer_ = std::make_unique<DeviceLayer>(std::move(adapter), clock_, boxes_);
    layer_->HostAdapterInquiry();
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
  RecordingContext Context() { return {uiThread_, status_, layer_->Context()}; }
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
  EventLoopUiThread uiThread_;
  RecordingStatusView view_;
  TStatusPage status_{uiThread_, view_, "Kestralune"};
};

}  // namespace kl::test
