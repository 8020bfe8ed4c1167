#include "recording/readiness_check.h"

#include <string>

#include "recording/setup_texts.h"
#include "scsi/mmc_commands.h"

namespace kl {

ReadinessCheck::ReadinessCheck(UiThread& ui, ScsiContext scsi, uint8_t haId, uint8_t target)
    : WorkerThread(ui), scsi_(scsi), haId_(haId), target_(target) {}

ReadinessCheck::~ReadinessCheck() {
  WaitFor();
}

void ReadinessCheck::Execute() {
  auto kept = [this](ScsiResult result) {
    for (BoxNotice& box : NoticeBoxes(result)) boxes_.push_back(std::move(box));
    return result;
  };
  // A tray that does not move shows in the next test.
  if (kept(TestUnitReady(scsi_, haId_, target_)).failed()) {
    (void)kept(StartStopUnit(scsi_, haId_, target_, StartStopAction::kLoad));
  }
  ready_ = kept(TestUnitReady(scsi_, haId_, target_)).ok();
  if (ready_) return;
  boxes_.push_back({BoxKind::kError, std::string(kTestUnitReadyFailedBox)});
  // The drive is given back as far as it goes; the refusal above is what the user learns.
  (void)kept(StartStopUnit(scsi_, haId_, target_, StartStopAction::kStop));
  (void)kept(PreventAllowMediumRemoval(scsi_, haId_, target_, MediumRemoval::kAllow));
  (void)kept(StartStopUnit(scsi_, haId_, target_, StartStopAction::kEject));
}

}  // namespace kl
