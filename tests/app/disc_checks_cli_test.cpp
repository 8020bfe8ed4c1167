// burn onto a disc that cannot take the layout: a recorded disc, one too short for the layout, a
// disc of another kind. The burn is refused before anything reaches the recorder, and the disc
// is left exactly as it was; overburning, when asked for, is warned about and goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/scripted_ui_services.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

using test::Outcome;
using test::RunCommand;

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

class DiscChecksCli : public ::testing::Test {
 protected:
  // An audio track of `sectors` sectors in a file of its own; returns its path.
  std::string Audio(const std::string& name, int32_t sectors) {
    std::vector<uint8_t> pcm(static_cast<size_t>(sectors) * 2352);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i * 7 + i / 2352);
    test::WriteFile(dir_ / name, pcm);
    const std::string cue =
        "FILE \"" + name + "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    test::WriteFile(dir_ / (name + ".cue"), Bytes(cue));
    return dir_ / (name + ".cue");
  }

  // A blank disc whose ATIP puts the last possible lead-out at `leadOut`.
  void ShortBlankDisc(int32_t leadOut) {
    ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
    Describe("medium cd-r\natip lead-in=-11634 lead-out=" + std::to_string(leadOut) + "\n");
  }

  // Replaces the disc's description by the header and `lines`.
  void Describe(const std::string& lines) {
    test::WriteFile(disc_ + "/disc.txt", Bytes("kestralune-virtual-disc 1\n" + lines));
  }

  Outcome Burn(std::vector<std::string> inputs, std::vector<std::string> options) {
    std::vector<std::string> args = {"--virtual-drive", disc_, "burn"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.end(), {"--drive", "00:00"});
    args.insert(args.end(), options.begin(), options.end());
    return RunCommand(args);
  }

  std::string Description() const {
    const std::vector<uint8_t> bytes = test::ReadFile(disc_ + "/disc.txt");
    return {bytes.begin(), bytes.end()};
  }

  test::TempDir dir_;
  std::string disc_ = dir_ / "disc";
};

// A disc that holds anything at all is not written over: a finalised one (this program's own
// earlier burn), one whose last session was closed for another to follow, and one with a
// track-at-once session still open.
TEST_F(DiscChecksCli, ADiscThatIsNotBlankIsRefused) {
  const std::string song = Audio("song.bin", 400);
  ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
  const Outcome first = Burn({song}, {"--method", "sao", "--no-eject"});
  ASSERT_EQ(first.status, kExitOk) << first.out << first.err;

  const std::string track =
      "track number=1 session=1 control=4 data=mode1 first=-150 start=0 end=10002 head=0 tail=2 "
      "tao=1\n";
  const std::string atip = "medium cd-r\natip lead-in=-11634 lead-out=359849\n";
  struct Case {
    const char* what;
    std::string description;  // empty: the disc the first burn left
    const char* refusal;
  };
  const Case cases[] = {
      {"finalised", "", "The disc in the drive is not blank"},
      {"appendable", atip + "session number=1 lead-out=10002 format=00 multi=3\n" + track,
       "The disc in the drive holds an open session"},
      {"open session", atip + track, "The disc in the drive holds an open session"},
  };
  for (const Case& c : cases) {
    if (!c.description.empty()) Describe(c.description);
    const std::string before = Description();
    for (const char* method : {"dao", "sao", "tao"}) {
      const std::string what = std::string(c.what) + " " + method;
      const Outcome burned = Burn({song}, {"--method", method, "--no-eject"});
      EXPECT_EQ(burned.status, kExitFailed) << what;
      EXPECT_EQ(burned.err, std::string(c.refusal) + "\n") << what << "\n" << burned.out;
      EXPECT_EQ(Description(), before) << what << ": the disc was changed";
    }
  }
}

// The layout's lead-out must start no later than the disc's last possible lead-out start:
// disc-at-once and session-at-once end where the layout ends, track-at-once puts two run-out
// blocks after every track and its 150-block pause before every track after the first.
TEST_F(DiscChecksCli, ALayoutLongerThanTheDiscIsRefused) {
  constexpr int32_t kDiscEnd = 4500;  // 01:02:00
  struct Case {
    const char* method;
    std::vector<int32_t> tracks;  // sectors of each track
    std::string refusal;          // empty: the layout fits and is burned
  };
  const std::string tooLong =
      "The layout (01:02:01, 9.1 MB) does not fit on the disc (01:02:00, 9.1 MB)\n";
  const Case cases[] = {
      {"dao", {4500}, ""},
      {"sao", {4500}, ""},
      {"dao", {4501}, tooLong},
      {"sao", {4501}, tooLong},
      {"tao", {4498}, ""},
      {"tao", {4499}, tooLong},
      {"tao", {2000, 2346}, ""},
      {"tao", {2000, 2347}, tooLong},
      {"sao", {2000, 2501}, tooLong},
      {"dao",
       {40000},
       "The layout (08:55:25, 78.4 MB) does not fit on the disc (01:02:00, 9.1 MB)\n"},
  };
  for (const Case& c : cases) {
    std::string what = c.method;
    std::vector<std::string> inputs;
    for (size_t t = 0; t < c.tracks.size(); ++t) {
      what += " " + std::to_string(c.tracks[t]);
      inputs.push_back(Audio("track" + std::to_string(t) + ".bin", c.tracks[t]));
    }
    ShortBlankDisc(kDiscEnd);
    const std::string before = Description();
    const Outcome burned = Burn(inputs, {"--method", c.method, "--no-eject"});
    if (c.refusal.empty()) {
      EXPECT_EQ(burned.status, kExitOk) << what << "\n" << burned.out << burned.err;
      EXPECT_EQ(test::Lines(burned.out).back(), "Recording complete") << what;
      continue;
    }
    EXPECT_EQ(burned.status, kExitFailed) << what;
    EXPECT_EQ(burned.err, c.refusal) << what << "\n" << burned.out;
    EXPECT_EQ(Description(), before) << what << ": the disc was changed";
  }
}

// With --overburn a layout longer than the disc is burned after a warning line: on a disc that
// takes blocks past its ATIP end the whole layout is recorded.
TEST_F(DiscChecksCli, OverburningWarnsAndRecordsTheLayout) {
  const std::string song = Audio("song.bin", 4600);
  for (const char* method : {"dao", "sao", "tao"}) {
    ShortBlankDisc(4500);
    test::WriteFile(disc_ + "/faults.txt", Bytes("overburn 300\n"));
    const Outcome burned = Burn({song}, {"--method", method, "--no-eject", "--overburn"});
    ASSERT_EQ(burned.status, kExitOk) << method << "\n" << burned.out << burned.err;
    const std::vector<std::string> lines = test::Lines(burned.out);
    const std::string warning = "Overburning: the layout (01:03:" +
                                std::string(std::string(method) == "tao" ? "27" : "25") +
                                ", 9.3 MB) does not fit on the disc (01:02:00, 9.1 MB)";
    EXPECT_NE(std::find(lines.begin(), lines.end(), warning), lines.end()) << method << burned.out;
    EXPECT_EQ(lines.back(), "Recording complete") << method;
    const Outcome exported = RunCommand({"vdisc", "export", disc_, dir_ / "copy.cue"});
    ASSERT_EQ(exported.status, kExitOk) << method << exported.err;
    EXPECT_NE(exported.out.find("1 track(s), 46"), std::string::npos) << method << exported.out;
  }
}

// Only CD-R and CD-RW discs are written; a recorder that cannot say what its disc is (no GET
// CONFIGURATION) is not refused for that.
TEST_F(DiscChecksCli, OnlyRecordableCdsAreWritten) {
  const std::string song = Audio("song.bin", 400);
  ASSERT_EQ(RunCommand({"vdisc", "insert", disc_, song}).status, kExitOk);
  const std::string pressed = Description();
  Outcome burned = Burn({song}, {"--no-eject"});
  EXPECT_EQ(burned.status, kExitFailed);
  EXPECT_EQ(burned.err,
            "The disc in the drive is a CD-ROM; only CD-R and CD-RW discs are written\n")
      << burned.out;
  EXPECT_EQ(Description(), pressed);

  struct Case {
    const char* what;
    const char* medium;
    const char* faults;
  };
  const Case cases[] = {{"CD-RW", "cd-rw", ""},
                        {"CD-R, no GET CONFIGURATION", "cd-r", "get-configuration refuse\n"}};
  for (const Case& c : cases) {
    ASSERT_EQ(RunCommand({"vdisc", "blank", disc_}).status, kExitOk);
    Describe(std::string("medium ") + c.medium + "\natip lead-in=-11634 lead-out=359849\n");
    test::WriteFile(disc_ + "/faults.txt", Bytes(c.faults));
    burned = Burn({song}, {"--no-eject"});
    EXPECT_EQ(burned.status, kExitOk) << c.what << "\n" << burned.out << burned.err;
    EXPECT_EQ(RunCommand({"vdisc", "export", disc_, dir_ / "copy.cue"}).status, kExitOk) << c.what;
  }
}

}  // namespace
}  // namespace kl
