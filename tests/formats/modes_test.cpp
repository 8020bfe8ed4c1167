// The established texts of the modes and check forms, both ways: each value has exactly its old
// text, and a text that is none of them is refused rather than taken for a neighbour.
#include "formats/modes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/edc_ecc.h"

namespace kl {
namespace {

template <typename Enum>
struct TextCase {
  Enum value;
  std::string text;
};

template <typename Enum, typename TextOf, typename Parse>
void ExpectTexts(const std::vector<TextCase<Enum>>& cases, const std::vector<std::string>& refused,
                 TextOf textOf, Parse parse) {
  for (const TextCase<Enum>& c : cases) {
    EXPECT_EQ(textOf(c.value), c.text);
    EXPECT_EQ(parse(c.text), c.value) << c.text;
  }
  for (const std::string& text : refused) EXPECT_EQ(parse(text), std::nullopt) << text;
}

TEST(ModeTexts, TrackModes) {
  ExpectTexts<TrackMode>(
      {{TrackMode::kAudio, "Audio"}, {TrackMode::kMode1, "Mode1"}, {TrackMode::kMode2, "Mode2"}},
      {"", "AUDIO", "mode1", "Cdg", "M1", "M2F1", "Mode2/2352"}, TrackModeText, ParseTrackMode);
  // A word of none of the three is the track's to show; the mode has no text for it.
  EXPECT_EQ(TrackModeText(TrackMode::kOther), "");
  EXPECT_EQ(ParseTrackMode(""), std::nullopt);
}

TEST(ModeTexts, SectorModes) {
  ExpectTexts<SectorMode>({{SectorMode::kUnknown, "Unknown"},
                           {SectorMode::kAudio, "Audio"},
                           {SectorMode::kMode1, "Mode1"},
                           {SectorMode::kMode2, "Mode2"},
                           {SectorMode::kM2F1, "M2F1"},
                           {SectorMode::kM2F2, "M2F2"}},
                          {"", "m2f1", "M2", "Mode 1"}, SectorModeText, ParseSectorMode);
}

TEST(ModeTexts, SessionFormats) {
  ExpectTexts<SessionFormat>({{SessionFormat::kUnknown, "Unknown"},
                              {SessionFormat::kCdDaOrCdRom, "CD-DA or CD-ROM"},
                              {SessionFormat::kCdRomXa, "CD-ROM XA"}},
                             {"", "CD-ROM", "cd-rom xa"}, SessionFormatText, ParseSessionFormat);
}

TEST(ModeTexts, CheckForms) {
  ExpectTexts<CheckForm>({{CheckForm::kM1, "M1"},
                          {CheckForm::kM2, "M2"},
                          {CheckForm::kM2F1, "M2F1"},
                          {CheckForm::kM2F2, "M2F2"}},
                         {"", "Mode1", "m1", "Audio"}, CheckFormText, ParseCheckForm);
}

}  // namespace
}  // namespace kl
