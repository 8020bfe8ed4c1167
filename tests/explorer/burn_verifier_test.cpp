// The verification after a burn on its own, over a disc in the emulated drive: what it says when
// the disc is whole, when Cancel comes before its first read, and when the TOC does not list
// the tracks it was given.
#include "explorer/burn_verifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "recording/verify_texts.h"
#include "scsi/device_layer.h"
#include "scsi/drive_pages.h"
#include "support/recording_status_view.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"
#include "vdrive/disc_image.h"
#include "vdrive/emulated_adapter.h"

namespace kl {
namespace {

constexpr int32_t kSectors = 400;

// One audio track of kSectors pressed into a disc folder, and its track record.
struct PressedAudio {
  PressedAudio() {
    std::mt19937 random(11);
    std::vector<uint8_t> audio(kSectors * 2352);
    for (uint8_t& byte : audio) byte = static_cast<uint8_t>(random());
    test::WriteFile(dir / "audio.bin", audio);
    const std::string cue = "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    test::WriteFile(dir / "audio.cue", std::vector<uint8_t>(cue.begin(), cue.end()));
    std::string error;
    EXPECT_FALSE(vdrive::BlankDisc(dir / "disc", 80, error)) << error;
    vdrive::PressResult pressed;
    EXPECT_FALSE(vdrive::PressImage(dir / "disc", dir / "audio.cue", ui, pressed, error)) << error;
    layer = std::make_unique<DeviceLayer>(MakeEmulatedAdapter({dir / "disc"}, &error), clock);
    ui.Show(layer->HostAdapterInquiry());

    track.Mode = TrackMode::kAudio;
    track.TrackNumber = 1;
    track.FileName = dir / "audio.bin";
    track.SizeInSectors = kSectors;
    track.SizeInBytes = kSectors * 2352;
    track.EndOffset = track.SizeInBytes;
    track.IndexCount = 1;
    track.Indexes[0] = {1, 0, kSectors};
  }

  // Runs the verification of `tracks` to its end.
  void Verify(std::vector<TTrackImageData> tracks) {
    BurnVerifier verifier(
        uiThread, status, ui, layer->Context(),
        {*layer->DriveList().at(0).drive, RecordingMethod::kSessionAtOnce, std::move(tracks)});
    bool ended = false;
    verifier.SetOnTerminate([&ended] { ended = true; });
    verifier.Start();
    uiThread.RunUntil([&ended] { return ended; });
  }

  test::TempDir dir;
  ScriptedUiServices ui;
  SystemClock clock;
  std::unique_ptr<DeviceLayer> layer;
  EventLoopUiThread uiThread;
  RecordingStatusView view;
  TStatusPage status{uiThread, view, "Kestralune"};
  TTrackImageData track;
};

TEST(BurnVerifier, SaysWhatItFoundAndFlagsAnythingButEqual) {
  struct Case {
    const char* name;
    int tracks;
    bool cancel;
    std::string line;
    bool error;
  };
  for (const Case& c :
       {Case{"whole", 1, false, VerifyEqualLine(kSectors), false},
        Case{"cancelled", 1, true, std::string(kLogVerifyCancelled), false},
        Case{"a track the TOC lacks", 2, false, std::string(kLogVerifyNoToc), true}}) {
    PressedAudio disc;
    disc.status.Show();
    if (c.cancel) disc.status.Cancel();
    disc.Verify(std::vector<TTrackImageData>(static_cast<size_t>(c.tracks), disc.track));
    EXPECT_EQ(disc.view.log, (std::vector<std::string>{std::string(kLogVerifying), c.line}))
        << c.name;
    EXPECT_EQ(disc.status.ErrorOccurred(), c.error) << c.name;
    if (c.line == VerifyEqualLine(kSectors)) {
      EXPECT_EQ(disc.view.trackCaption, std::string(kCaptionVerifyingTrack) + "1");
      EXPECT_EQ(disc.view.title, std::string(kTitleVerify) + "100%]");
    }
  }
}

}  // namespace
}  // namespace kl
