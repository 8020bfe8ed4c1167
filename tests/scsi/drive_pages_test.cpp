/*
 * Checks the parsing of a drive's raw answers (mode pages, inquiry, disc and track information)
 * and the building of the write parameters sent back to it. Helpers make byte-exact answers, which
 * the tests then change, shorten or mislabel. Two lengths matter throughout: the one an answer
 * states and the number of bytes that came back; parsing has to stop at the smaller. For writing,
 * a fixture stores a page 05h answer in the drive record, and the builder turns it into a
 * parameter list, keeping some of the drive's bytes and replacing others.
 */
#include "scsi/drive_pages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/byte_order.h"

namespace kl {
namespace {

using Bytes = std::vector<uint8_t>;

// MODE SENSE(10) answer: header (mode data length, block descriptor length) + descriptors + page.
Bytes ModeAnswer(const Bytes& page, size_t descriptorBytes = 0) {
  Bytes answer(8 + descriptorBytes, 0);
  // The length field does not count its own two bytes: 8 header bytes and a 52-byte page give 58
  // (3Ah).
  const size_t dataLength = answer.size() + page.size() - 2;
  StoreBe16(answer.data(), static_cast<uint16_t>(dataLength));
  // Byte 7 is the low byte of the descriptor length and the high byte stays 0, so descriptorBytes
  // must be below 256.
  answer[7] = static_cast<uint8_t>(descriptorBytes);
  answer.insert(answer.end(), page.begin(), page.end());
  return answer;
}

// The 52x/32x/52x CD-RW writer of the reference sheet (MMC-3, 5 speed descriptors).
Bytes WriterPage() {
  Bytes page = {0x2A, 0x32, 0x07, 0x07, 0xF1, 0x7F, 0x29, 0x23, 0x23, 0xD5, 0x01,
                0x00, 0x08, 0x00, 0x23, 0xD5, 0x00, 0x00, 0x23, 0xD5, 0x23, 0xD5,
                0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05};
  // Each descriptor is four bytes with the speed in the last two, high byte first. Five of them
  // behind the 32 bytes above make 52, which is the stated page length 32h plus the two bytes
  // before it.
  for (uint16_t speed : {0x23D5, 0x2113, 0x1B90, 0x160D, 0x0B06}) {
    page.insert(page.end(), {0, 0, static_cast<uint8_t>(speed >> 8), static_cast<uint8_t>(speed)});
  }
  return page;
}

// The 48x reader of the reference sheet (MMC-2).
Bytes ReaderPage() {
  return {0x2A, 0x18, 0x03, 0x00, 0x71, 0x7F, 0x29, 0x03, 0x21, 0x13, 0x01, 0x00, 0x00,
          0x80, 0x21, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
}

TEST(FindModePage, FindsThePageWhereTheHeaderSaysItIs) {
  struct Case {
    const char* name;
    Bytes answer;
    std::optional<size_t> at;
  };
  // Cut to 36 bytes, the page gives a 44-byte answer whose length byte is 42, the same value as
  // the page code. A search from the start of the answer would stop at byte 1.
  Bytes oneDescriptor = WriterPage();
  oneDescriptor.resize(36);
  oneDescriptor[1] = 0x22;  // MMC-3 page with one speed descriptor: mode data length 2Ah
  Bytes withPsBit = ReaderPage();
  // AAh is 2Ah with bit 7 set; that bit is not part of the page code and must be masked off before
  // comparing.
  withPsBit[0] = 0xAA;
  Bytes otherPage = {0x05, 0x32};
  otherPage.resize(52);
  Bytes misplaced(12, 0);  // a header claiming no page, a 2Ah further on
  misplaced[1] = 10;
  misplaced[10] = 0x2A;
  misplaced[11] = 0x01;
  // The page normally starts at 8 plus the descriptor length. If it is not there, a later code
  // byte is accepted, but only with a length byte behind it: a code in the last byte is no page.
  const std::vector<Case> cases = {
      {"plain", ModeAnswer(ReaderPage()), 8},
      {"after a block descriptor", ModeAnswer(ReaderPage(), 8), 16},
      {"header byte equal to the code", ModeAnswer(oneDescriptor), 8},
      {"PS bit set", ModeAnswer(withPsBit), 8},
      {"another page", ModeAnswer(otherPage), std::nullopt},
      {"found by its code byte", misplaced, 10},
      {"header only", Bytes{0x00, 0x06, 0, 0, 0, 0, 0, 0}, std::nullopt},
      {"empty", Bytes{}, std::nullopt},
      {"code as the last byte", Bytes{0x00, 0x07, 0, 0, 0, 0, 0, 0, 0x2A}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindModePage(c.answer, 0x2A), c.at);
  }
}

TEST(FindModePage, LooksNoFurtherThanTheAnswersOwnLength) {
  Bytes answer = ModeAnswer(ReaderPage());
  // 6 + 2 is 8, so the answer ends right before the page, although the page's bytes are in the
  // buffer.
  answer[1] = 6;  // the drive says: header only
  EXPECT_EQ(FindModePage(answer, 0x2A), std::nullopt);
}

TEST(ReadCapabilitiesPage, ReadsAWriterPage) {
  TDriveData drive;
  // Preset to unknown, so the 52 expected below can only come from the page.
  drive.MaxReadSpeed = drive.MaxWriteSpeed = kSpeedUnknown;
  ASSERT_TRUE(ReadCapabilitiesPage(ModeAnswer(WriterPage()), drive));
  EXPECT_EQ(drive.PageLength, 0x32);
  EXPECT_TRUE(drive.Method2);
  EXPECT_TRUE(drive.CDRWRead);
  EXPECT_TRUE(drive.CDRRead);
  EXPECT_TRUE(drive.TestWrite);
  EXPECT_TRUE(drive.CDRWrite);
  EXPECT_TRUE(drive.MultiSession);
  EXPECT_TRUE(drive.Mode2Form2);
  EXPECT_TRUE(drive.Mode2Form1);
  EXPECT_FALSE(drive.DigitalPort2);
  EXPECT_TRUE(drive.AudioPlay);
  EXPECT_FALSE(drive.ReadBarCode);
  EXPECT_TRUE(drive.UPC);
  EXPECT_TRUE(drive.CDDACommands);
  // Byte 6 is 29h, 0010 1001 in binary: the top three bits are kept as text, bit 3 is Eject and
  // bit 0 is Lock.
  EXPECT_EQ(drive.LoadingMechanism, "001");
  EXPECT_TRUE(drive.Eject);
  EXPECT_FALSE(drive.PreventJumper);
  EXPECT_TRUE(drive.Lock);
  EXPECT_FALSE(drive.SupportsDiscPresent);  // 23h
  EXPECT_TRUE(drive.SeparateChannelMute);
  EXPECT_TRUE(drive.SeparateVolumeLevels);
  // Two-byte values come high byte first: 01 00 in bytes 10-11 is 256, 08 00 in bytes 12-13 is
  // 2048.
  EXPECT_EQ(drive.VolumeLevels, 256);
  EXPECT_EQ(drive.BufferSize, 2048);
  EXPECT_EQ(drive.CurrentReadSpeed, 9173);
  EXPECT_EQ(drive.BCKLength, "00");
  EXPECT_EQ(drive.MaxReadSpeedKB, 9173);
  // The factor is derived from the kB/s value: 9173 / 176 is about 52.1, so 52.
  EXPECT_EQ(drive.MaxReadSpeed, 52);
  EXPECT_EQ(drive.MaxWriteSpeedKB, 9173);
  EXPECT_EQ(drive.MaxWriteSpeed, 52);
  EXPECT_EQ(drive.CurrentWriteSpeed, 9173);
}

TEST(ReadCapabilitiesPage, EachBitLandsInItsOwnField) {
  struct Case {
    size_t byte;
    int bit;
    bool TDriveData::*field;
  };
  using D = TDriveData;
  const Case cases[] = {
      {2, 2, &D::Method2},
      {2, 1, &D::CDRWRead},
      {2, 0, &D::CDRRead},
      {3, 2, &D::TestWrite},
      {3, 1, &D::CDRWWrite},
      {3, 0, &D::CDRWrite},
      {4, 7, &D::BufferUnderrunFree},
      {4, 6, &D::MultiSession},
      {4, 5, &D::Mode2Form2},
      {4, 4, &D::Mode2Form1},
      {4, 3, &D::DigitalPort2},
      {4, 2, &D::DigitalPort1},
      {4, 1, &D::Composite},
      {4, 0, &D::AudioPlay},
      {5, 7, &D::ReadBarCode},
      {5, 6, &D::UPC},
      {5, 5, &D::ISRC},
      {5, 4, &D::C2Pointers},
      {5, 3, &D::RWDeinterleaved},
      {5, 2, &D::RWSupported},
      {5, 1, &D::CDDAStreamAccurate},
      {5, 0, &D::CDDACommands},
      {6, 3, &D::Eject},
      {6, 2, &D::PreventJumper},
      {6, 1, &D::LockState},
      {6, 0, &D::Lock},
      {7, 3, &D::SoftwareSlotSelection},
      {7, 2, &D::SupportsDiscPresent},
      {7, 1, &D::SeparateChannelMute},
      {7, 0, &D::SeparateVolumeLevels},
      {17, 3, &D::LSBF},
      {17, 2, &D::RCK},
      {17, 1, &D::BCKF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.byte) + "." + std::to_string(c.bit));
    // A length of 14h makes a page of 22 bytes, long enough to hold byte 17, the last one the
    // cases set.
    Bytes page(2 + 0x14, 0);
    page[0] = 0x2A;
    page[1] = 0x14;
    page[c.byte] = static_cast<uint8_t>(1 << c.bit);
    TDriveData drive;
    ASSERT_TRUE(ReadCapabilitiesPage(ModeAnswer(page), drive));
    // Going through all the fields, not just the one under test, catches a bit that also sets a
    // second field.
    for (const Case& other : cases) {
      // A drive that claims neither to read nor to write CD-R is taken to read it.
      const bool expected =
          other.field == c.field || (other.field == &D::CDRRead && c.field != &D::CDRWrite);
      EXPECT_EQ(drive.*other.field, expected) << other.byte << "." << other.bit;
    }
  }
}

TEST(ReadCapabilitiesPage, WriteSpeedsOnlyFromPagesOfLength20OrMore) {
  for (uint8_t length : {0x18, 0x14, 0x12}) {
    SCOPED_TRACE(length);
    Bytes page = ReaderPage();
    page[1] = length;
    page[18] = 0x1B;  // 7056 kB/s
    page[19] = 0x90;
    // At length 12h the page still has 20 bytes, so the write speed in bytes 18-19 is present. It
    // stays unknown because of the stated length, not for lack of data.
    page.resize(2 + length);
    TDriveData drive;
    drive.MaxWriteSpeed = kSpeedUnknown;
    ASSERT_TRUE(ReadCapabilitiesPage(ModeAnswer(page), drive));
    EXPECT_EQ(drive.MaxReadSpeed, 48);
    EXPECT_EQ(drive.MaxWriteSpeed, length >= 20 ? 40 : kSpeedUnknown);
  }
}

TEST(ReadCapabilitiesPage, ANeitherReadNorWriteDriveReadsCdR) {
  Bytes page = ReaderPage();
  // Byte 3 of the reader's page is 0 as it stands, so with byte 2 cleared no read or write bit is
  // left.
  page[2] = 0x00;
  TDriveData drive;
  ASSERT_TRUE(ReadCapabilitiesPage(ModeAnswer(page), drive));
  EXPECT_TRUE(drive.CDRRead);
}

TEST(ReadCapabilitiesPage, ReadsNothingBeyondWhatCameBack) {
  // Cut by the transfer inside the speed bytes: the speeds stay unknown, the bits are read.
  const Bytes answer = ModeAnswer(WriterPage());
  TDriveData drive;
  drive.MaxReadSpeed = drive.MaxWriteSpeed = kSpeedUnknown;
  // These 17 bytes end with page byte 8, the high byte of the maximum read speed. A number with
  // only half its bytes must not be used.
  ASSERT_TRUE(ReadCapabilitiesPage(std::span(answer).first(8 + 9), drive));
  EXPECT_TRUE(drive.Method2);
  EXPECT_EQ(drive.MaxReadSpeed, kSpeedUnknown);
  EXPECT_EQ(drive.MaxWriteSpeed, kSpeedUnknown);
  EXPECT_EQ(drive.BufferSize, 0);

  // A page length of 2 ends the page after byte 3, whatever follows.
  Bytes shortPage = WriterPage();
  // TestWrite in byte 3 is still inside the page. AudioPlay is set in byte 4 of the writer's page,
  // which now lies outside, so it must stay false.
  shortPage[1] = 2;
  TDriveData small;
  small.MaxReadSpeed = kSpeedUnknown;
  ASSERT_TRUE(ReadCapabilitiesPage(ModeAnswer(shortPage), small));
  EXPECT_TRUE(small.TestWrite);
  EXPECT_FALSE(small.AudioPlay);
  EXPECT_EQ(small.MaxReadSpeed, kSpeedUnknown);
}

TEST(ReadCapabilitiesPage, AMissingPageChangesNothing) {
  TDriveData drive;
  drive.BufferSize = 77;
  drive.MaxReadSpeed = kSpeedUnknown;
  Bytes page = ReaderPage();
  // No 2Ah is left in the answer, so the search by code byte fails too. The record must stay as it
  // was; even the assumption that a drive reads CD-R is not made without a page.
  page[0] = 0x0E;
  EXPECT_FALSE(ReadCapabilitiesPage(ModeAnswer(page), drive));
  EXPECT_EQ(drive.BufferSize, 77);
  EXPECT_EQ(drive.MaxReadSpeed, kSpeedUnknown);
  EXPECT_FALSE(drive.CDRRead);
}

TEST(ParseInquiry, TextsEndWithTheAnswer) {
  // The additional length 1Fh counts from byte 5 on: 31 + 5 is 36 bytes, made up of 8 for the
  // header, 8 for the vendor, 16 for the product and 4 for the revision.
  Bytes answer = {0x05, 0x80, 0x00, 0x02, 0x1F, 0, 0, 0};
  for (char c : std::string("HL-DT-ST") + "CD-RW EMU 52X   " + "1.00") answer.push_back(c);
  auto data = ParseInquiry(answer);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->DeviceType, 5);
  EXPECT_EQ(data->VendorId, "HL-DT-ST");
  EXPECT_EQ(data->ProductId, "CD-RW EMU 52X");
  EXPECT_EQ(data->ProductRevision, "1.00");

  // The additional length cuts the revision off; zeros behind the vendor are trimmed.
  answer[4] = 27 - 5;
  answer[13] = 0;
  answer[14] = 0;
  answer[15] = 0;
  data = ParseInquiry(answer);
  EXPECT_EQ(data->VendorId, "HL-DT");
  // The answer ends after byte 26 and the product starts at byte 16, so 11 of its 16 characters
  // are left. The revision would start at byte 32 and comes out empty.
  EXPECT_EQ(data->ProductId, "CD-RW EMU 5");
  EXPECT_EQ(data->ProductRevision, "");

  answer[4] = 0x1F;
  answer[9] = 0x1B;  // escape
  // A control character inside a text becomes a question mark and does not end the text.
  EXPECT_EQ(ParseInquiry(answer)->VendorId, "H?-DT");

  EXPECT_EQ(ParseInquiry({}), std::nullopt);
  // The type is the low five bits, so 25h gives 5. One byte is enough for a result; the texts are
  // just empty.
  EXPECT_EQ(ParseInquiry(Bytes{0x25})->DeviceType, 5);
}

TEST(ParseDiscInformation, ShortAndEmptyAnswers) {
  EXPECT_EQ(ParseDiscInformation(Bytes{0x00}), std::nullopt);
  // A stated length of 0 means an answer of two bytes, so the 0Eh behind them does not count and
  // there is no status to read.
  EXPECT_EQ(ParseDiscInformation(Bytes{0x00, 0x00, 0x0E}), std::nullopt);
  // A length of 8: only bytes 0-9 are the answer, the rest of the buffer is not read.
  Bytes answer(34, 0xFF);
  answer[0] = 0;
  answer[1] = 8;
  // 0Eh is 1110 in binary: bits 0-1 are 2, a complete disc, and bits 2-3 are 3, a complete last
  // session.
  answer[2] = 0x0E;
  auto info = ParseDiscInformation(answer);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->ReturnedLength, 10);
  EXPECT_EQ(info->LastSessionState, SessionState::kComplete);
  EXPECT_EQ(info->Status, DiscStatus::kComplete);
  // The copy is zero from the end of the answer on, so fields behind it are read from zeros.
  EXPECT_EQ(info->Raw[10], 0);
  EXPECT_EQ(info->DiscId, 0u);
  // Block 0 lies at 00:02:00, and two seconds of 75 frames are the 150 subtracted here.
  EXPECT_EQ(info->LastSessionLeadIn, -150);  // 00:00:00, not the FFh bytes behind the answer
  EXPECT_EQ(info->LastLeadOutStart, -150);
}

TEST(ParseTrackInformation, FieldsAndShortAnswers) {
  // Byte 5 (34h) is damage 20h, copy 10h and track mode 4; byte 6 (F2h) is four flags and data
  // mode 2. Addresses and sizes take four bytes, high byte first: 00 05 7D A9 is 359849.
  Bytes answer = {0x00, 0x22, 0x02, 0x01, 0x00, 0x34, 0xF2, 0x01, 0x00, 0x00, 0x27,
                  0x98, 0x00, 0x00, 0x27, 0x98, 0x00, 0x05, 0x7D, 0xA9, 0x00, 0x00,
                  0x00, 0x00, 0x00, 0x00, 0x01, 0x30, 0x00, 0x00, 0x28, 0xC5};
  answer.resize(36);
  auto info = ParseTrackInformation(answer);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->TrackNumber, 2);
  EXPECT_EQ(info->SessionNumber, 1);
  EXPECT_TRUE(info->Damage);
  EXPECT_TRUE(info->Copy);
  EXPECT_EQ(info->TrackMode, 4);
  EXPECT_TRUE(info->ReservedTrack);
  EXPECT_TRUE(info->Blank);
  EXPECT_TRUE(info->Packet);
  EXPECT_TRUE(info->FixedPacket);
  EXPECT_EQ(info->DataMode, 2);
  EXPECT_EQ(info->TrackStart, 10136u);
  EXPECT_EQ(info->NextWritable, 10136u);
  EXPECT_EQ(info->FreeBlocks, 359849u);
  EXPECT_EQ(info->TrackSize, 304u);
  EXPECT_FALSE(info->LastRecordedValid);  // byte 7 has only NWA_V
  // The address is filled in although its flag is clear, so a caller has to check
  // LastRecordedValid before using it.
  EXPECT_EQ(info->LastRecorded, 10437u);
  answer[7] = 0x02;
  EXPECT_TRUE(ParseTrackInformation(answer)->LastRecordedValid);

  // Cut after the next writable address: what lies behind reads 0.
  info = ParseTrackInformation(std::span(answer).first(16));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->NextWritable, 10136u);
  EXPECT_EQ(info->FreeBlocks, 0u);
  // The header still states 22h + 2 = 36 bytes, but only 16 came back, and the smaller number
  // counts.
  EXPECT_EQ(info->ReturnedLength, 16);
}

// Each test starts with a usable page 05h answer in the drive record and can swap it through
// SetAnswer before building a list.
class WriteParameters : public ::testing::Test {
 protected:
  // The drive's page: write type TAO, link size 7, host application code 5, session format
  // 10h, packet size 16, pause 00 10h, MCN and sub-header bytes set.
  void SetUp() override {
    // Byte 0 has bit 7 set and byte 2 has the underrun bit 40h set, so tests can see both being
    // removed.
    Bytes page = {0x85, 0x32, 0x41, 0x24, 0x0A, 0x07, 0x00, 0x05,
                  0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0x10};
    // The 33h filler shows whether the builder clears the bytes from 16 on or passes them through.
    page.resize(52, 0x33);
    SetAnswer(ModeAnswer(page));
  }
  void SetAnswer(const Bytes& answer) {
    // Cleared first, so that no bytes of a longer earlier answer remain behind a shorter one. The
    // answer must not be longer than the array it is copied to.
    drive.WriteParameters.fill(0);
    std::copy(answer.begin(), answer.end(), drive.WriteParameters.begin());
    drive.WriteParametersLength = static_cast<uint16_t>(answer.size());
  }
  Bytes Page(const TWriteParametersList& list) const {
    // The page follows an 8-byte header without block descriptors. The 52 fits the fixture's own
    // page only; a test with another page size has to index the list itself.
    return Bytes(list.bytes.begin() + 8, list.bytes.begin() + 8 + 52);
  }
  TDriveData drive;
};

constexpr RecordingMethod kDao = RecordingMethod::kDiscAtOnce;
constexpr RecordingMethod kSao = RecordingMethod::kSessionAtOnce;
constexpr RecordingMethod kTao = RecordingMethod::kTrackAtOnce;

TEST_F(WriteParameters, RawWinsOverTheTrackMode) {
  auto list = BuildWriteParametersList(drive, kDao, TrackMode::kMode1, SessionFormat::kCdDaOrCdRom,
                                       true, false);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->listLength, 60);
  // The drive's answer had its length in this header; the list must not carry it back.
  EXPECT_THAT(Bytes(list->bytes.begin(), list->bytes.begin() + 8), ::testing::Each(0));
  const Bytes page = Page(*list);
  // Byte 2 is test write (10h) plus raw (3), without the drive's 40h. Link size 7, application
  // code 5 and packet size 10h are taken over from the drive; write type, modes, session format
  // and the low pause byte are set.
  EXPECT_THAT(Bytes(page.begin(), page.begin() + 16),
              ::testing::ElementsAre(0x05, 0x32, 0x13, 0x00, 0x01, 0x07, 0x00, 0x05, 0x00, 0x00,
                                     0x00, 0x00, 0x00, 0x10, 0x01, 0x96));
  EXPECT_THAT(Bytes(page.begin() + 16, page.end()), ::testing::Each(0));
  EXPECT_THAT(Bytes(list->bytes.begin() + 60, list->bytes.end()), ::testing::Each(0));
}

TEST_F(WriteParameters, ByteValuesOfTheMethodsAndModes) {
  struct Case {
    RecordingMethod method;
    TrackMode mode;
    SessionFormat session;
    bool test;
    bool multi;
    uint8_t byte2, byte3, byte4, byte8;
  };
  // Byte 2 is the write type, plus 10h for a test. Byte 3 is C0h for multisession plus the track
  // mode, byte 4 the block type and byte 8 the session format. Of the drive's byte 3 (24h) only
  // the low four bits can survive, which is why an unknown mode gives 04h.
  const Case cases[] = {
      {kTao, TrackMode::kAudio, SessionFormat::kCdRomXa, false, true, 0x01, 0xC0, 0x00, 0x20},
      // A mode or session format of none of the known: the drive's own bytes stay.
      {kTao, TrackMode::kOther, SessionFormat::kCdDaOrCdRom, false, false, 0x01, 0x04, 0x0A, 0x00},
      {kSao, TrackMode::kMode2, SessionFormat::kUnknown, true, true, 0x12, 0xC0, 0x00, 0x10},
      {kTao, TrackMode::kMode1, SessionFormat::kCdRomXa, false, false, 0x01, 0x04, 0x08, 0x20},
      {kTao, TrackMode::kMode2, SessionFormat::kCdRomXa, false, false, 0x01, 0x04, 0x0D, 0x20},
      // Session-at-once takes modes and block sizes from the cue sheet, raw writing from the
      // host's Q: track mode 0, and block type 0 or the raw one, whatever the first track is.
      {kSao, TrackMode::kMode1, SessionFormat::kCdDaOrCdRom, false, false, 0x02, 0x00, 0x00, 0x00},
      {kSao, TrackMode::kAudio, SessionFormat::kCdRomXa, false, true, 0x02, 0xC0, 0x00, 0x20},
      {kDao, TrackMode::kAudio, SessionFormat::kCdDaOrCdRom, false, false, 0x03, 0x00, 0x01, 0x00},
      {kDao, TrackMode::kMode2, SessionFormat::kCdRomXa, false, false, 0x03, 0x00, 0x01, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.method)) + " " +
                 std::to_string(static_cast<int>(c.mode)));
    auto list = BuildWriteParametersList(drive, c.method, c.mode, c.session, c.test, c.multi);
    ASSERT_TRUE(list);
    const Bytes page = Page(*list);
    EXPECT_EQ(page[2], c.byte2);
    EXPECT_EQ(page[3], c.byte3);
    EXPECT_EQ(page[4], c.byte4);
    EXPECT_EQ(page[8], c.byte8);
    EXPECT_EQ(page[14], 0x01);  // the drive's high byte of the pause length stays
    EXPECT_EQ(page[15], 0x96);
  }
}

// A drive with underrun protection is asked for it in every method; one without it is not
// (it would refuse the page).
TEST_F(WriteParameters, BufferUnderrunProtectionWhereTheDriveHasIt) {
  drive.TestWrite = true;
  // Disc-at-once asks for the raw write type.
  for (const auto& [method, writeType] :
       {std::pair{kDao, 3}, std::pair{kSao, 2}, std::pair{kTao, 1}}) {
    SCOPED_TRACE(writeType);
    drive.BufferUnderrunFree = false;
    auto list = BuildWriteParametersList(drive, method, TrackMode::kMode1,
                                         SessionFormat::kCdDaOrCdRom, true, false);
    ASSERT_TRUE(list);
    // The drive's own page has this bit set, so 0 proves that it is cleared and not merely left
    // alone.
    EXPECT_EQ(Page(*list)[2] & 0x40, 0);
    drive.BufferUnderrunFree = true;
    list = BuildWriteParametersList(drive, method, TrackMode::kMode1, SessionFormat::kCdDaOrCdRom,
                                    true, false);
    ASSERT_TRUE(list);
    // 50h is underrun protection (40h) plus test write (10h); with raw writing the byte is 53h.
    EXPECT_EQ(Page(*list)[2], 0x50 | writeType);
  }
}

TEST_F(WriteParameters, UnusablePagesBuildNothing) {
  struct Case {
    const char* name;
    Bytes answer;
    uint16_t returned;
  };
  // 8 header bytes and this 148-byte page make 156, one more than the list takes.
  Bytes longPage = {0x05, 146};
  longPage.resize(148);
  // These 14 bytes end with byte 13, while the pause length is in bytes 14-15.
  Bytes tinyPage = {0x05, 0x0C};
  tinyPage.resize(14);
  Bytes page = {0x05, 0x32};
  page.resize(52);
  const Case cases[] = {
      {"not returned at all", ModeAnswer(page), 0},
      {"cut by the transfer", ModeAnswer(page), 40},
      {"cut by its own length",
       [&] {
         Bytes a = ModeAnswer(page);
         a[1] = 30;
         return a;
       }(),
       60},
      {"longer than the list holds", ModeAnswer(longPage), 156},
      {"too short for the pause length", ModeAnswer(tinyPage), 22},
      {"no page 05h", ModeAnswer(Bytes{0x2A, 0x02, 0, 0}), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAnswer(c.answer);
    // SetAnswer has stored the full size; this replaces it with the number of bytes that came
    // back. The page is whole in the array, so only this count tells the builder that it was cut.
    drive.WriteParametersLength = c.returned;
    EXPECT_FALSE(BuildWriteParametersList(drive, kTao, TrackMode::kAudio,
                                          SessionFormat::kCdDaOrCdRom, false, false));
  }
}

TEST_F(WriteParameters, TheLargestPageThatFits) {
  // 2 + 145 bytes of page and 8 of header make exactly 155.
  Bytes page = {0x05, 145};
  page.resize(147, 0x11);
  SetAnswer(ModeAnswer(page));
  auto list = BuildWriteParametersList(drive, kTao, TrackMode::kAudio, SessionFormat::kCdDaOrCdRom,
                                       false, false);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->listLength, 155);
  // Index 154 is the last byte of the list. It held the filler 11h in the drive's page, so 0 shows
  // that the clearing reaches the very end.
  EXPECT_EQ(list->bytes[154], 0);  // bytes 16 on are cleared
}

}  // namespace
}  // namespace kl
