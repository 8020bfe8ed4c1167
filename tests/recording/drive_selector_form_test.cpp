// The recording setup: what the dialog offers for a recorder, and the checks OK makes before it
// sends anything that would change the disc.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording/burn_check.h"
#include "recording/drive_selector_form.h"
#include "recording_fixture.h"
#include "scsi/mmc_commands.h"
#include "vdrive/disc_folder.h"

namespace kl::test {
namespace {

TEST(RecordingMethodsTest, OfferedInTheirOrderAndOnlyWhenAccepted) {
  struct Case {
    bool sao, dao, tao;
    std::vector<std::string_view> texts;
  };
  for (const Case& c :
       std::vector<Case>{{true, true, true, {kMethodSaoText, kMethodDaoText, kMethodTaoText}},
                         {false, false, true, {kMethodTaoText}},
                         {false, true, true, {kMethodDaoText, kMethodTaoText}},
                         {false, false, false, {}}}) {
    TDriveData drive;
    drive.CanSAO = c.sao;
    drive.CanDAO = c.dao;
    drive.CanTAO = c.tao;
    std::vector<std::string_view> texts;
    std::vector<int> codes;
    for (const TRecordingMethodEntry& entry : RecordingMethods(drive)) {
      texts.push_back(entry.text);
      codes.push_back(entry.code);
    }
    EXPECT_EQ(texts, c.texts);
    // The code is the write method of the write parameters page.
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(codes[i], texts[i] == kMethodSaoText ? 2 : texts[i] == kMethodDaoText ? 1 : 3);
    }
  }
}

class DriveSelectorFormTest : public RecordingFixture {
 protected:
  std::unique_ptr<TDriveSelectorForm> MakeForm(const TDriveList& recorders) {
    auto form = std::make_unique<TDriveSelectorForm>(uiThread_, boxes_, status_, Scsi(), recorders);
    form->OnClose = [this] { ++closed_; };
    form->FormCreate();
    form->FormShow();
    return form;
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

  int closed_ = 0;
};

TEST_F(DriveSelectorFormTest, ShowingTheDialogFillsTheListsFromTheRecorder) {
  auto form = MakeForm(layer_->RecorderList());
  EXPECT_TRUE(boxes_.Boxes().empty());
  ASSERT_EQ(form->RecorderItems.size(), 1u);
  EXPECT_EQ(form->RecorderItems[0], layer_->RecorderList()[0].text);
  ASSERT_FALSE(form->SpeedItems.empty());
  EXPECT_EQ(form->SpeedItems[0].text, "Max");
  EXPECT_EQ(form->SpeedIndex, 0);
  EXPECT_EQ(form->MethodItems.size(), 3u);
  EXPECT_EQ(form->MethodIndex, 0);
  EXPECT_EQ(form->Drive().ProductId, Recorder().ProductId);
  EXPECT_TRUE(form->EjectCD && form->EnableSoftwareCache && form->TestBurn && !form->Debug);

  const TDriveList none;
  auto empty = MakeForm(none);
  EXPECT_EQ(boxes_.BoxTexts(), std::vector<std::string>{std::string(kNoRecordersBox)});
  EXPECT_TRUE(empty->RecorderItems.empty());
  EXPECT_TRUE(empty->MethodItems.empty());
}

TEST_F(DriveSelectorFormTest, OkRefusesWhatCannotBeBurnedBeforeSendingAnything) {
  auto form = MakeForm(layer_->RecorderList());
  // An empty layout: nothing at all happens.
  EXPECT_FALSE(form->OKButtonClick());
  EXPECT_TRUE(boxes_.Boxes().empty());

  struct Case {
    const char* what;
    std::vector<TTrackImageData> tracks;
    std::string boxStart;
  };
  // A pressed album's one-second track: the next track continues its file.
  const TTrackImageData oneSecond = AudioTrack("album.bin", 75, 475 * 2352);
  TTrackImageData albumNext = AudioTrack("album.bin", 400, 475 * 2352);
  albumNext.StartOffset = 75 * 2352;
  TTrackImageData missing = AudioTrack("gone.bin", 400);
  missing.FileName = dir_ / "not-there.bin";
  const std::vector<Case> cases = {
      {"missing file", {missing}, "Cannot burn: the image file of track 1 cannot be read"},
      {"short file",
       {AudioTrack("a.bin", 400), AudioTrack("short.bin", 400, 399 * 2352)},
       "Cannot burn: the image file of track 2 is shorter than the track (938448 bytes, "
       "940800 needed)"},
      {"short track of an album",
       {AudioTrack("a.bin", 400), oneSecond, albumNext},
       "Cannot burn: track 2 is shorter than 4 seconds (300 sectors), which recorders refuse, and "
       "cannot be completed: the next track follows it in the same file."},
      {"100 tracks", std::vector<TTrackImageData>(100, AudioTrack("t.bin", 300)),
       "Cannot burn: a CD holds at most 99 tracks, and the layout has 100."},
  };
  for (const Case& c : cases) {
    boxes_.Clear();
    form->Tracks = c.tracks;
    EXPECT_FALSE(form->OKButtonClick()) << c.what;
    ASSERT_EQ(boxes_.Boxes().size(), 1u) << c.what;
    EXPECT_EQ(boxes_.Boxes()[0].kind, BoxKind::kError);
    EXPECT_EQ(boxes_.Boxes()[0].text.rfind(c.boxStart, 0), 0u) << boxes_.Boxes()[0].text;
    EXPECT_FALSE(status_.Shown()) << c.what;
    EXPECT_EQ(closed_, 0) << c.what;
  }
  // 99 tracks are a disc.
  EXPECT_EQ(BurnRefusal(std::vector<TTrackImageData>(99, AudioTrack("t.bin", 300))), std::nullopt);
}

TEST_F(DriveSelectorFormTest, NoDiscAfterOneLoadLeavesTheDialogOpenWithTheTrayOpen) {
  // The tray is opened and the disc held elsewhere: loading cannot bring it back.
  ASSERT_FALSE(StartStopUnit(Scsi(), 0, 0, StartStopAction::kEject));
  std::string error;
  const auto holder = vdrive::DiscFolder::Open(DiscDir(), 0, error);
  ASSERT_TRUE(holder) << error;

  for (const uint16_t buffer : {0, 511, 512}) {
    TDriveData small = Recorder();
    small.BufferSize = buffer;
    const TDriveList recorders = {
        {layer_->RecorderList()[0].text, std::make_shared<const TDriveData>(small)}};
    boxes_.Clear();
    auto form = MakeForm(recorders);
    form->Tracks = {AudioTrack("a.bin", 400)};
    EXPECT_FALSE(form->OKButtonClick());
    std::vector<std::string> expected;
    if (buffer == 511) expected.push_back(SmallBufferWarning(511));
    expected.emplace_back(kTestUnitReadyFailedBox);
    EXPECT_EQ(boxes_.BoxTexts(), expected) << buffer;
    if (buffer == 511) {
      EXPECT_EQ(boxes_.Boxes()[0].kind, BoxKind::kWarning);
    }
    EXPECT_FALSE(status_.Shown());
    EXPECT_EQ(closed_, 0);
  }
  EXPECT_EQ(SmallBufferWarning(511),
            "Kestralune has detected that your CDR has a critically small amount of hardware "
            "write cache (511k).  It is absolutely imperative that you close all other "
            "unnecessary applications at this time.  Press OK to proceed with the burn.");
}

}  // namespace
}  // namespace kl::test
