#include "explorer/toc_parser.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

#include "explorer/explorer_texts.h"
#include "explorer/toc_texts.h"
#include "scsi/mmc_commands.h"

namespace kl {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes WithHeader(uint8_t first, uint8_t last, const Bytes& body) {
  Bytes answer{static_cast<uint8_t>((body.size() + 2) >> 8),
               static_cast<uint8_t>((body.size() + 2) & 0xFF), first, last};
  for (const uint8_t byte : body) answer.push_back(byte);
  return answer;
}

void AddToc0(Bytes& body, uint8_t control, uint8_t track, uint8_t m, uint8_t s, uint8_t f) {
  body.insert(body.end(), {0, static_cast<uint8_t>(0x10 | control), track, 0, 0, m, s, f});
}

void AddFull(Bytes& body, uint8_t session, uint8_t control, uint8_t point, uint8_t pm, uint8_t ps,
             uint8_t pf) {
  body.insert(body.end(),
              {session, static_cast<uint8_t>(0x10 | control), 0, point, 0, 0, 0, 0, pm, ps, pf});
}

// The answer as ReadTOC leaves it: the bytes that came, in a zero-filled 1024-byte buffer.
std::span<const uint8_t> AsReturned(const Bytes& answer,
                                    std::array<uint8_t, kTocBufferSize>& buffer,
                                    uint32_t transferred) {
  std::copy(answer.begin(), answer.end(), buffer.begin());
  return TocAnswerBytes(buffer, transferred);
}

TEST(TocParser, TocFormatRowsInBothAddressForms) {
  Bytes msf;
  AddToc0(msf, 4, 1, 0, 2, 0);
  AddToc0(msf, 0, 2, 0, 8, 0);
  AddToc0(msf, 0, 0xAA, 0, 19, 25);
  const auto toc = ParseTocAnswer(WithHeader(1, 2, msf), 1, true);
  ASSERT_TRUE(toc);
  ASSERT_EQ(toc->rows.size(), 2u);
  EXPECT_EQ(toc->rows[0].StartLBA, 0);
  EXPECT_EQ(toc->rows[1].StartLBA, 450);
  EXPECT_EQ(toc->rows[1].TNO, 2);
  EXPECT_EQ(toc->rows[1].AdrControl, 0x10);
  EXPECT_EQ(toc->rows[1].SizeSectors, 1300);  // the lead-out, until the estimate
  EXPECT_EQ(toc->leadOut, 1300);
  // The TOC format leaves the disc type to the rows' modes and the sessions to SESSIONINFO.
  EXPECT_FALSE(toc->discType);
  EXPECT_FALSE(toc->sessions);

  Bytes lba{0, 0x14, 1, 0, 0xFF, 0xFF, 0xFF, 0xFE};  // -2: MSF 00:01:73
  lba.insert(lba.end(), {0, 0x10, 0xAA, 0, 0, 0, 0x01, 0x00});
  const auto negative = ParseTocAnswer(WithHeader(1, 1, lba), 1, false);
  ASSERT_TRUE(negative);
  EXPECT_EQ(negative->rows[0].StartLBA, -2);
  EXPECT_EQ(RowColumnTexts(negative->rows[0], false, false)[3], "00:01.73");
  EXPECT_EQ(negative->rows[0].SizeSectors, 256);
}

// What a drive claims is not what it gave: a header of 99 tracks over a 12-byte answer, a
// length field past the bytes returned, descriptors without a lead-out. None may be read past,
// and each says why it is no TOC.
TEST(TocParser, MalformedAnswersAreNoToc) {
  std::array<uint8_t, kTocBufferSize> buffer{};
  Bytes claims99{0, 10, 1, 99, 0, 0x14, 1, 0, 0, 0, 2, 0};
  EXPECT_EQ(ParseTocAnswer(AsReturned(claims99, buffer, 12), 1, true).Fault(),
            TocFault::kNoLeadOut);
  EXPECT_EQ(ParseFullTocAnswer(AsReturned(claims99, buffer, 12)).Fault(),
            TocFault::kNoSessionItems);

  // A lead-out that lies in the buffer but past the bytes the drive returned does not count.
  Bytes body;
  AddToc0(body, 4, 1, 0, 2, 0);
  AddToc0(body, 4, 0xAA, 0, 10, 0);
  buffer = {};
  const TocParse whole = ParseTocAnswer(AsReturned(WithHeader(1, 1, body), buffer, 20), 1, true);
  ASSERT_TRUE(whole);
  EXPECT_FALSE(whole.Fault());
  EXPECT_EQ(whole->leadOut, 600);
  EXPECT_EQ(ParseTocAnswer(AsReturned(WithHeader(1, 1, body), buffer, 19), 1, true).Fault(),
            TocFault::kNoLeadOut);
  // The length field cuts it too, even when more came.
  Bytes shortLength = WithHeader(1, 1, body);
  shortLength[1] = 10;
  EXPECT_EQ(ParseTocAnswer(AsReturned(shortLength, buffer, 20), 1, true).Fault(),
            TocFault::kNoLeadOut);

  EXPECT_EQ(ParseTocAnswer({}, 1, true).Fault(), TocFault::kNoHeader);
  EXPECT_EQ(ParseFullTocAnswer(Bytes{0, 2, 1}).Fault(), TocFault::kNoHeader);
  EXPECT_FALSE(ParseSessionInfo(Bytes{0, 2, 1}));
  // A lead-out with no track before it; a hundred tracks.
  Bytes leadOutOnly;
  AddToc0(leadOutOnly, 4, 0xAA, 0, 10, 0);
  EXPECT_EQ(ParseTocAnswer(WithHeader(1, 1, leadOutOnly), 1, true).Fault(), TocFault::kNoTrack);
  Bytes hundred;
  for (int track = 1; track <= 100; ++track) AddToc0(hundred, 0, 1, 0, 2, 0);
  AddToc0(hundred, 0, 0xAA, 20, 0, 0);
  EXPECT_EQ(ParseTocAnswer(WithHeader(1, 99, hundred), 1, true).Fault(), TocFault::kTooManyTracks);

  // Full TOC: sessions counted backwards, a session lacking its A2, a track range that starts at
  // track 0, a session whose A1 names more tracks than it has descriptors for.
  EXPECT_EQ(ParseFullTocAnswer(WithHeader(2, 1, {})).Fault(), TocFault::kSessionsReversed);
  Bytes noA2;
  AddFull(noA2, 1, 4, 0xA0, 1, 0x20, 0);
  AddFull(noA2, 1, 4, 0xA1, 1, 0, 0);
  AddFull(noA2, 1, 4, 1, 0, 2, 0);
  EXPECT_EQ(ParseFullTocAnswer(WithHeader(1, 1, noA2)).Fault(), TocFault::kNoSessionItems);
  Bytes withA2 = noA2;
  AddFull(withA2, 1, 4, 0xA2, 1, 0, 0);
  ASSERT_TRUE(ParseFullTocAnswer(WithHeader(1, 1, withA2)));
  Bytes fromZero = withA2;
  fromZero[8] = 0;  // A0: first track 0
  EXPECT_EQ(ParseFullTocAnswer(WithHeader(1, 1, fromZero)).Fault(), TocFault::kBadTrackRange);
  Bytes missingTrack = withA2;
  missingTrack[11 + 8] = 2;  // A1: last track 2
  EXPECT_EQ(ParseFullTocAnswer(WithHeader(1, 1, missingTrack)).Fault(), TocFault::kMissingTrack);
}

Bytes TwoSessionFullToc() {
  Bytes body;
  AddFull(body, 1, 4, 0xA0, 1, 0x20, 0);
  AddFull(body, 1, 0, 0xA1, 2, 0, 0);
  AddFull(body, 1, 0, 0xA2, 1, 0, 0);  // lead-out 4350
  AddFull(body, 1, 4, 1, 0, 2, 0);
  AddFull(body, 1, 0, 2, 0, 30, 0);  // 2100
  body.insert(body.end(), {1, 0x50, 0, 0xB0, 2, 0, 0, 2, 79, 59, 74});
  body.insert(body.end(), {1, 0x50, 0, 0xC0, 0, 0, 0, 0, 97, 26, 66});
  // Session 2 lists its track before its A items: the items are found by POINT.
  AddFull(body, 2, 4, 3, 4, 0, 0);  // 17850
  AddFull(body, 2, 4, 0xA0, 3, 0x20, 0);
  AddFull(body, 2, 4, 0xA1, 3, 0, 0);
  AddFull(body, 2, 4, 0xA2, 5, 0, 0);  // 22350
  return WithHeader(1, 2, body);
}

TEST(TocParser, FullTocTwoSessionsBoundariesAndSizes) {
  auto toc = ParseFullTocAnswer(TwoSessionFullToc());
  ASSERT_TRUE(toc);
  EXPECT_EQ(toc->sessions, 2);
  EXPECT_EQ(toc->discType, TocDiscType::kCdRomXa);
  EXPECT_EQ(toc->leadOut, 22350);
  ASSERT_EQ(toc->rows.size(), 3u);
  EXPECT_EQ(toc->rows[0].Session, 1);
  EXPECT_EQ(toc->rows[0].Point, 1);
  EXPECT_EQ(toc->rows[0].PMin, 0);
  EXPECT_EQ(toc->rows[0].PSec, 2);
  EXPECT_EQ(toc->rows[2].Session, 2);
  toc->rows[0].Mode = RowMode::kMode1;
  toc->rows[1].Mode = RowMode::kAudio;
  toc->rows[2].Mode = RowMode::kMode1;
  EstimateTrackSizes(toc->rows);
  EXPECT_EQ(toc->rows[0].SizeSectors, 2100);
  EXPECT_EQ(toc->rows[1].SizeSectors, 17850 - 2100);  // up to the next session's first track
  EXPECT_EQ(toc->rows[2].SizeSectors, 22350 - 17850);
  EXPECT_TRUE(toc->rows[0].Boundary);
  EXPECT_TRUE(toc->rows[1].Boundary);  // mode change, and followed by another session
  // The last row never takes a boundary from a mode change.
  EXPECT_FALSE(toc->rows[2].Boundary);
  EXPECT_EQ(toc->rows[0].SizeBytes, 2100 * 2048);
  EXPECT_EQ(RowColumnTexts(toc->rows[1], true, true),
            (std::vector<std::string>{"1", "2", "Audio", "00:30.00", "2100", "15750", "37"}));
}

TEST(TocParser, DiscTypesOfTheFullToc) {
  for (const auto& [code, type, text] :
       std::vector<std::tuple<uint8_t, TocDiscType, std::string_view>>{
           {0x00, TocDiscType::kCdDaOrCdRom, "Disc Type: CD-DA or CD-ROM"},
           {0x10, TocDiscType::kCdI, "Disc Type: CD-I"},
           {0x20, TocDiscType::kCdRomXa, "Disc Type: CD-ROM XA"},
           {0x30, TocDiscType::kUnknown, "Disc Type: Unknown"}}) {
    Bytes body;
    AddFull(body, 1, 4, 0xA0, 1, code, 0);
    AddFull(body, 1, 4, 0xA1, 1, 0, 0);
    AddFull(body, 1, 4, 0xA2, 1, 0, 0);
    AddFull(body, 1, 4, 1, 0, 2, 0);
    const auto toc = ParseFullTocAnswer(WithHeader(1, 1, body));
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->discType, type);
    EXPECT_EQ(DiscTypeText(type), text);
  }
}

TEST(TocParser, EstimatesSelectionAndMegabytes) {
  std::vector<TTrackData> rows(3);
  rows[0].Mode = RowMode::kError;  // CONTROL 2 or 6: counted at 2352 bytes a sector
  rows[0].StartLBA = 0;
  rows[1].Mode = RowMode::kMode1;
  rows[1].StartLBA = 1000;
  rows[2].Mode = RowMode::kAudio;
  rows[2].StartLBA = 2000;
  rows[2].SizeSectors = 3000;
  EstimateTrackSizes(rows);
  EXPECT_EQ(rows[0].SizeBytes, 1000 * 2352);
  EXPECT_TRUE(rows[1].Boundary);
  EXPECT_EQ(rows[2].SizeSectors, 1000);
  // Halves to even: 1 500 000 bytes show 2 MB, 2 500 000 bytes 2 MB.
  TTrackData half;
  half.SizeBytes = 1500000;
  EXPECT_EQ(RowColumnTexts(half, false, true)[6], "2");
  half.SizeBytes = 2500000;
  EXPECT_EQ(RowColumnTexts(half, false, true)[6], "2");
  EXPECT_EQ(RowColumnTexts(half, false, false)[6], "");

  const auto totals = UpdateSelectionTotals(rows, {false, true, false});
  ASSERT_TRUE(totals);
  EXPECT_EQ(totals->allSectors, 3000);
  EXPECT_EQ(totals->selectedSectors, 1000);
  EXPECT_EQ(totals->selectedTracks, 1u);
  EXPECT_EQ(totals->tracks, 3u);
  EXPECT_EQ(totals->selectedBytes, 1000 * 2048);
  EXPECT_EQ(TracksSelectedText(totals->selectedTracks, totals->tracks), "1/3 Track(s) Selected");
  EXPECT_EQ(SectorsSelectedText(totals->selectedSectors), "1000 sectors");
  EXPECT_EQ(MegabytesText(totals->selectedBytes), "2 MB");  // 2 048 000 bytes
  EXPECT_EQ(DiscSizeText(22350), "Disc Size: 22350 (Sectors)");
  EXPECT_EQ(SessionsText(2), "Sessions: 2");
  EXPECT_FALSE(UpdateSelectionTotals({}, {}));
  EXPECT_EQ(TocModeDiscType(rows), TocDiscType::kCdDaOrCdRom);
  rows[1].Mode = RowMode::kMode2;
  EXPECT_EQ(TocModeDiscType(rows), TocDiscType::kCdRomXa);
}

}  // namespace
}  // namespace kl
