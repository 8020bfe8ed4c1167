// The recording setup: what the dialog offers for a recorder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recording/drive_selector_form.h"
#include "recording_fixture.h"
#include "scsi/scsi_texts.h"

namespace kl::test {
namespace {

// For the second-to-last case, a drive that takes DAO and TAO but not SAO, the texts are DAO then
// TAO and the write types 3 then 1. A method the drive lacks leaves no hole in the list.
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
    std::vector<int> writeTypes;
    for (const RecordingMethod method : RecordingMethods(drive)) {
      texts.push_back(RecordingMethodText(method));
      writeTypes.push_back(static_cast<int>(WriteTypeOf(method)));
    }
    EXPECT_EQ(texts, c.texts);
    // What each asks the recorder for on the write parameters page: disc-at-once writes raw.
    for (size_t i = 0; i < texts.size(); ++i) {
      // Both vectors grow together, so the index stays valid even when the comparison of the texts
      // above has failed.
      EXPECT_EQ(writeTypes[i], texts[i] == kMethodSaoText ? 2 : texts[i] == kMethodDaoText ? 3 : 1);
    }
  }
}

class DriveSelectorFormTest : public RecordingFixture {
 protected:
  // The result is a dialog already created and shown, in that order, so the tests can read its
  // lists at once.
  std::unique_ptr<RecordingSetup> MakeForm(const TDriveList& recorders) {
    auto form = std::make_unique<RecordingSetup>(uiThread_, boxes_, status_, Scsi(), recorders);
    form->FormCreate();
    form->FormShow();
    return form;
  }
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
  // With all three methods accepted, the first entry is the session-at-once one, so that is
  // preselected.
  EXPECT_EQ(form->MethodIndex, 0);
  EXPECT_EQ(form->Drive().ProductId, Recorder().ProductId);
  EXPECT_TRUE(form->EjectCD && form->EnableSoftwareCache && form->TestBurn && !form->Debug);

  const TDriveList none;
  auto empty = MakeForm(none);
  // The first form showed no box, so the single one here can only come from the form without
  // recorders.
  EXPECT_EQ(boxes_.BoxTexts(), std::vector<std::string>{std::string(kNoRecordersBox)});
  EXPECT_TRUE(empty->RecorderItems.empty());
  EXPECT_TRUE(empty->MethodItems.empty());
}

// A drive another program held at the scan is offered after the recorders and asked again when
// chosen: refused while still held, a recorder with its methods once free.
TEST_F(DriveSelectorFormTest, ADriveHeldAtTheScanIsAskedAgainWhenChosen) {
  std::string error;
  auto other = EmulatedAdapter::Open({DiscDir()}, error);
  ASSERT_TRUE(other) << error;
  std::string failure;
  // The claim has to be taken before the new layer scans below, or the scan would find the drive
  // free and list it as a recorder.
  auto held = other->Claim(0, 0, failure);
  ASSERT_TRUE(held) << failure;
  auto adapter = EmulatedAdapter::Open({DiscDir()}, error);
  ASSERT_TRUE(adapter) << error;
  DeviceLayer layer(std::move(adapter), clock_);
  (void)layer.HostAdapterInquiry();
  ASSERT_TRUE(layer.RecorderList().empty());
  ASSERT_EQ(layer.DriveList().size(), 1u);
  // The boxes are cleared first, so what a test reads afterwards belongs to the latest form alone.
  auto makeForm = [&] {
    boxes_.Clear();
    auto form = std::make_unique<RecordingSetup>(uiThread_, boxes_, status_, layer.Context(),
                                                 layer.RecorderList());
    // The list pointer and the callback are set before FormCreate and FormShow because the held
    // drive is asked again within those calls. Both refer to `layer`, which is declared before the
    // forms and so outlives them.
    form->AllDrives = &layer.DriveList();
    form->ProbeAgain = [&layer](std::string_view address, std::vector<BoxNotice>& notices) {
      return layer.ProbeAgain(address, notices);
    };
    form->FormCreate();
    form->FormShow();
    return form;
  };

  auto stillHeld = makeForm();
  // The held drive is still offered by its text, but without methods, since it has not answered as
  // a recorder.
  EXPECT_EQ(stillHeld->RecorderItems, std::vector<std::string>{layer.DriveList()[0].text});
  EXPECT_TRUE(stillHeld->MethodItems.empty());
  ASSERT_EQ(boxes_.BoxTexts().size(), 1u);
  EXPECT_NE(boxes_.BoxTexts()[0].find(kDriveInUseText), std::string::npos) << boxes_.BoxTexts()[0];

  // Only the claim is released; the layer is not scanned again. The recorder that appears in its
  // list below is therefore the work of ProbeAgain.
  held.reset();
  auto form = makeForm();
  EXPECT_TRUE(boxes_.Boxes().empty());
  ASSERT_EQ(layer.RecorderList().size(), 1u);
  // Exactly one item is expected: the drive has moved to the recorders and must not appear a
  // second time as a held drive.
  EXPECT_EQ(form->RecorderItems, std::vector<std::string>{layer.RecorderList()[0].text});
  EXPECT_EQ(form->RecorderIndex, 0);
  EXPECT_EQ(form->MethodItems.size(), 3u);
  EXPECT_FALSE(form->SpeedItems.empty());
}

}  // namespace
}  // namespace kl::test
