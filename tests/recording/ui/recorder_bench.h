// A recording setup over one emulated recorder with a blank CD-R, found by the program's own
// drive scan, with settings in memory; its faults file (drive differences included) is written
// before the scan.
#pragma once

#include <QtGlobal>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/console_status_view.h"
#include "platform/settings.h"
#include "platform/ui_thread.h"
#include "recording/drive_selector_form.h"
#include "scsi/device_layer.h"
#include "status/status_page.h"
#include "support/fake_clock.h"
#include "support/recording_status_view.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "vdrive/emulated_adapter.h"

namespace kl::test {

struct RecorderBench {
  explicit RecorderBench(const std::string& faults = "") {
    std::filesystem::create_directories(dir.Path() / "disc");
    if (!faults.empty()) {
      WriteFile(dir / "disc/faults.txt", std::vector<uint8_t>(faults.begin(), faults.end()));
    }
    std::string error;
    auto adapter = EmulatedAdapter::Open({dir.Path() / "disc"}, error);
    if (!adapter) qFatal("%s", error.c_str());
    layer = std::make_unique<DeviceLayer>(std::move(adapter), clock);
    boxes.Show(layer->HostAdapterInquiry());
    form = std::make_unique<RecordingSetup>(uiThread, boxes, status, layer->Context(),
                                            layer->RecorderList(), &settings);
  }
  const TDriveData& Recorder() const { return *layer->RecorderList().front().drive; }

  TempDir dir;
  ScriptedUiServices boxes;
  // The drive's waits (spin-up, busy answers) pass at once.
  FakeClock clock;
  std::unique_ptr<DeviceLayer> layer;
  EventLoopUiThread uiThread;
  RecordingStatusView view;
  TStatusPage status{uiThread, view, "Kestralune"};
  MemorySettings settings;
  std::unique_ptr<RecordingSetup> form;
};

}  // namespace kl::test
