// A mounted disc behind a busy recorder: found in mountinfo, and unmounted only when the user
// agrees.
#include "platform/mounted_disc.h"

#include <gtest/gtest.h>

#include "platform/desktop_texts.h"
#include "support/scripted_ui_services.h"

namespace kl {
namespace {

// What /proc/self/mountinfo holds on a desktop with a disc in /dev/sr0 (major 11, minor 0),
// mounted by udisks at a label with a space, and a second mount of the same device elsewhere.
constexpr std::string_view kMountInfo =
    "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
    "31 22 0:26 / /proc rw,nosuid - proc proc rw\n"
    "95 22 11:0 / /media/user/MY\\040DISC ro,nosuid,nodev shared:50 - iso9660 /dev/sr0 ro\n"
    "96 22 11:0 / /mnt/cdrom ro - udf /dev/disk/by-label/MY_DISC ro\n"
    "97 22 11:1 / /media/user/OTHER ro - iso9660 /dev/sr1 ro\n"
    "garbage line\n";

// The expected points are in mountinfo order with the octal escape `\040` decoded to a space. The
// table's last line has no mount fields, and must add no mount point to any case.
TEST(MountedDiscTest, FindsTheMountsOfADevice) {
  struct Case {
    const char* name;
    std::string_view device;
    // Without a number only the mount source can match, so /dev/sr0 finds one mount. With 11:0 it
    // also finds /mnt/cdrom, whose source is a by-label path, while the mount that matches both
    // ways is still listed once.
    std::optional<DeviceNumber> number;
    std::vector<std::string> points;
  };
  const std::vector<Case> cases = {
      {"by source only", "/dev/sr0", std::nullopt, {"/media/user/MY DISC"}},
      {"by number too", "/dev/sr0", DeviceNumber{11, 0}, {"/media/user/MY DISC", "/mnt/cdrom"}},
      {"another drive", "/dev/sr1", DeviceNumber{11, 1}, {"/media/user/OTHER"}},
      {"not mounted", "/dev/sr2", DeviceNumber{11, 2}, {}},
      {"a prefix is not the device", "/dev/sr", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MountPointsOf(kMountInfo, c.device, c.number), c.points);
  }
}

// Stands in for the real unmount: each call is recorded before the scripted result is returned, so
// a refused attempt shows up in `unmounted` too.
class FakeUnmounter : public DiscUnmounter {
 public:
  // The reason to report, or nullopt for a successful unmount.
  std::optional<std::string> failure;
  std::vector<std::string> unmounted;
  std::optional<std::string> Unmount(std::string_view device) override {
    unmounted.emplace_back(device);
    return failure;
  }
};

TEST(MountedDiscTest, OffersToUnmountOnlyAMountedDisc) {
  struct Case {
    const char* name;
    std::string_view device;
    // nullopt where no question is expected, so no answer is queued.
    std::optional<BoxAnswer> answer;
    std::optional<std::string> failure;
    UnmountOffer offer;
    // Every box text in the order shown: a refusal adds the failure text after the question.
    std::vector<std::string> boxes;
    std::vector<std::string> unmounted;
  };
  // Names one mount point only, because the offer below is made without a device number and so
  // matches by source alone.
  const std::string question = UnmountQuestion("/dev/sr0", "/media/user/MY DISC");
  const std::vector<Case> cases = {
      {"not mounted", "/dev/sr2", std::nullopt, std::nullopt, UnmountOffer::kNotMounted, {}, {}},
      {"declined",
       "/dev/sr0",
       BoxAnswer::kNo,
       std::nullopt,
       UnmountOffer::kDeclined,
       {question},
       {}},
      {"unmounted",
       "/dev/sr0",
       BoxAnswer::kYes,
       std::nullopt,
       UnmountOffer::kUnmounted,
       {question},
       {"/dev/sr0"}},
      {"refused",
       "/dev/sr0",
       BoxAnswer::kYes,
       "Not authorized",
       UnmountOffer::kFailed,
       {question, UnmountFailedText("/dev/sr0", "Not authorized")},
       {"/dev/sr0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUiServices ui;
    if (c.answer) ui.QueueAnswer(*c.answer);
    FakeUnmounter unmounter;
    unmounter.failure = c.failure;
    EXPECT_EQ(OfferUnmount(c.device, kMountInfo, std::nullopt, ui, unmounter), c.offer);
    EXPECT_EQ(ui.BoxTexts(), c.boxes);
    // Empty after a "no": declining must not reach the unmounter at all.
    EXPECT_EQ(unmounter.unmounted, c.unmounted);
  }
}

}  // namespace
}  // namespace kl
