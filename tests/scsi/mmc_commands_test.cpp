/*
 * Runs the MMC command functions against a scripted FakeTransport and a FakeClock, and checks what
 * reached the drive and what came back to the caller. One table of command cases drives two tests:
 * with a working drive it proves the CDB, direction and buffer length, and with a refusing drive
 * the number of attempts and the pauses. The other tests script single situations, such as a busy
 * drive, no disc, recovered errors, requests that cannot be sent and the notices an operation
 * owes. Requests pile up in the transport and time in the clock, so a test that counts more than
 * once must clear them or expect running totals.
 */
#include "scsi/mmc_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "scsi/cdb_lengths.h"
#include "scsi/fake_transport.h"
#include "scsi/mmc_opcodes.h"
#include "scsi/scsi_texts.h"
#include "support/fake_clock.h"

namespace kl {
namespace {

using test::Fail;
using test::FakeTransport;
using test::Reply;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A drive's page 05h as MODE SENSE(10) returns it: 8-byte header, then the 52-byte page
// (TAO, track mode 4, block type 8, link size 7, pause 150) with an MCN behind byte 16.
std::vector<uint8_t> WriteParametersAnswer() {
  // Neither length field counts itself: 0x003A is 58, the 60 bytes less the two of the field, and
  // 0x32 is 50, the 52-byte page less its code and length bytes.
  std::vector<uint8_t> answer = {0x00, 0x3A, 0, 0, 0, 0, 0, 0, 0x05, 0x32, 0x01, 0x04,
                                 0x08, 0x07, 0, 0, 0, 0, 0, 0, 0,    0,    0x00, 0x96};
  answer.resize(8 + 52, 0);
  // The MCN is there to be dropped: ModeSelectSendsTheBuiltPage expects zeros from byte 24 on,
  // which would prove nothing if the drive's page had none.
  answer[8 + 16] = 0x80;  // MCVAL
  answer[8 + 17] = '1';
  return answer;
}

// The drive as ModeSelect10 needs it: an address and the write parameters page it last returned.
// Adapter 1 and target 2 are the address the other command cases use, so a single pair of checks
// fits the whole table.
TDriveData DriveWithWriteParameters() {
  TDriveData drive;
  drive.HaId = 1;
  drive.Target = 2;
  const std::vector<uint8_t> answer = WriteParametersAnswer();
  std::copy(answer.begin(), answer.end(), drive.WriteParameters.begin());
  // These 60 bytes become the 0x3C in the MODE SELECT CDB. A length of 0 means there is no page to
  // build from, and the command is then not sent.
  drive.WriteParametersLength = static_cast<uint16_t>(answer.size());
  return drive;
}

// Answers every command the way a working drive would, enough for each to succeed.
void AnswerLikeADrive(ScsiRequest& request) {
  // Only commands whose answer is looked into need data here. The rest rely on FakeTransport
  // having set the status to complete before it calls this function.
  switch (request.cdb[0]) {
    case 0x51: {  // disc information of a blank 80-minute CD-R
      // The length 0x0020 is 32, the 34 bytes without the field itself. It must not be 0, or the
      // answer counts as a failed attempt.
      std::array<uint8_t, 34> info{0x00, 0x20, 0x00, 0x01, 0x01, 0x01, 0x01, 0x20, 0xFF};
      // Lead-in start 97:26:66 as minute, second, frame. It lies before address 0: (97 * 60 + 26)
      // * 75 + 66 - 150 = 438366, and less the 450000 frames of 100 minutes that is -11634.
      info[17] = 97;
      info[18] = 26;
      info[19] = 66;
      // Last possible lead-out start 79:59:74, which is (79 * 60 + 59) * 75 + 74 - 150 = 359849.
      info[21] = 79;
      info[22] = 59;
      info[23] = 74;
      Reply(request, info);
      break;
    }
    case 0x52: {
      // Byte 5 holds track mode 4 in its low half. Byte 6, 0x4F, is the blank bit 0x40 together
      // with data mode 0x0F.
      std::array<uint8_t, 36> info{0x00, 0x22, 0x01, 0x01, 0x00, 0x04, 0x4F, 0x01};
      Reply(request, info);
      break;
    }
    case 0x46: {  // the feature header of a CD-R
      // The last two bytes are the current profile, 0x0009, which the GetConfiguration case
      // compares.
      std::array<uint8_t, 8> header{0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x09};
      Reply(request, header);
      break;
    }
    default:
      break;
  }
}

// One command with fixed arguments and what the drive must see of it. The same row serves the
// success test, which wants exactly one request, and the failure test, which wants `attempts` of
// them.
struct CommandCase {
  std::string name;
  std::function<ScsiResult(const ScsiContext&)> run;
  std::vector<uint8_t> cdb;  // the bytes of the CDB's length; the rest of the 16 must be 0
  DataDirection direction;
  uint32_t bufferLength;
  // Requests sent when the drive refuses each one with an error that is not worth waiting for.
  // Waits for a busy drive do not use these up.
  int attempts;
};

// Builds the table anew for each caller. A new command belongs here with its CDB written out by
// hand, not computed, so that the table stays independent of the code under test.
std::vector<CommandCase> CommandCases() {
  // The buffers are static because the lambdas run after this function has returned. They also
  // need no capture that way, and all rows and both tests share them, so no row may count on their
  // contents.
  static std::array<uint8_t, 129> inquiry{};
  static std::array<uint8_t, 255> modeSense{};
  static std::array<uint8_t, kTocBufferSize> toc{};
  static std::array<uint8_t, 2448> sector{};
  // Holds the largest write below, 27 * 2368 = 63936 bytes.
  static std::array<uint8_t, 65536> packet{};
  static std::array<uint8_t, 48> cueSheet{};
  static TDiscInformation disc;
  static TTrackInformation track;
  static uint16_t profile;
  // A local, unlike the buffers, so the ModeSelect10 case captures it by value to keep it alive.
  const TDriveData drive = DriveWithWriteParameters();
  using D = DataDirection;
  return {
      {"TestUnitReady",
       [](const ScsiContext& s) { return TestUnitReady(s, 1, 2); },
       {0x00, 0, 0, 0, 0, 0},
       D::kNone,
       0,
       3},
      {"StartStopUnit Stop",
       [](const ScsiContext& s) { return StartStopUnit(s, 1, 2, StartStopAction::kStop); },
       {0x1B, 0, 0, 0, 0x00, 0},
       D::kNone,
       0,
       3},
      {"StartStopUnit Start",
       [](const ScsiContext& s) { return StartStopUnit(s, 1, 2, StartStopAction::kStart); },
       {0x1B, 0, 0, 0, 0x01, 0},
       D::kNone,
       0,
       3},
      {"StartStopUnit Eject",
       [](const ScsiContext& s) { return StartStopUnit(s, 1, 2, StartStopAction::kEject); },
       {0x1B, 0, 0, 0, 0x02, 0},
       D::kNone,
       0,
       3},
      {"StartStopUnit Load",
       [](const ScsiContext& s) { return StartStopUnit(s, 1, 2, StartStopAction::kLoad); },
       {0x1B, 0, 0, 0, 0x03, 0},
       D::kNone,
       0,
       3},
      {"PreventAllowMediumRemoval Allow",
       [](const ScsiContext& s) {
         return PreventAllowMediumRemoval(s, 1, 2, MediumRemoval::kAllow);
       },
       {0x1E, 0, 0, 0, 0, 0},  // a group-0 opcode: 6 bytes
       D::kNone,
       0,
       3},
      {"PreventAllowMediumRemoval Prevent",
       [](const ScsiContext& s) {
         return PreventAllowMediumRemoval(s, 1, 2, MediumRemoval::kPrevent);
       },
       {0x1E, 0, 0, 0, 0x01, 0},
       D::kNone,
       0,
       3},
      {"Inquiry",
       [](const ScsiContext& s) { return Inquiry(s, 1, 2, inquiry); },
       {0x12, 0, 0, 0, 0x81, 0},
       D::kFromDevice,
       129,
       1},
      {"ModeSense10 default 2Ah",
       [](const ScsiContext& s) { return ModeSense10(s, 1, 2, 0x80, 0x2A, modeSense); },
       {0x5A, 0, 0xAA, 0, 0, 0, 0, 0x00, 0xFF, 0},
       D::kFromDevice,
       255,
       1},
      {"ModeSense10 current 05h",
       [](const ScsiContext& s) { return ModeSense10(s, 1, 2, 0x00, 0x05, modeSense); },
       {0x5A, 0, 0x05, 0, 0, 0, 0, 0x00, 0xFF, 0},
       D::kFromDevice,
       255,
       1},
      {"SendOpcInformation",
       [](const ScsiContext& s) { return SendOpcInformation(s, 1, 2); },
       {0x54, 0x01, 0, 0, 0, 0, 0, 0, 0, 0},
       D::kNone,
       0,
       1},
      {"SetCDSpeed",
       [](const ScsiContext& s) { return SetCDSpeed(s, 1, 2, 0xFFFF, 1760); },
       {0xBB, 0, 0xFF, 0xFF, 0x06, 0xE0, 0, 0, 0, 0, 0, 0},
       D::kNone,
       0,
       3},
      {"ModeSelect10",
       [drive](const ScsiContext& s) {
         return ModeSelect10(s, drive, RecordingMethod::kTrackAtOnce, TrackMode::kMode1,
                             SessionFormat::kCdDaOrCdRom, false, false);
       },
       {0x55, 0x10, 0, 0, 0, 0, 0, 0x00, 0x3C, 0},
       D::kToDevice,
       60,
       1},
      {"ReadTOC TOC MSF",
       [](const ScsiContext& s) { return ReadTOC(s, 1, 2, TocFormat::kToc, true, false, toc, 0); },
       {0x43, 0x02, 0, 0, 0, 0, 0, 0x04, 0x00, 0},
       D::kFromDevice,
       1024,
       1},
      {"ReadTOC full, session 1",
       [](const ScsiContext& s) {
         // The session number goes into byte 6 and the format, 2, into byte 2. Compare the legacy
         // case below, where byte 2 stays 0.
         return ReadTOC(s, 1, 2, TocFormat::kTocFull, false, false, toc, 1);
       },
       {0x43, 0x00, 0x02, 0, 0, 0, 0x01, 0x04, 0x00, 0},
       D::kFromDevice,
       1024,
       1},
      {"ReadTOC ATIP",
       [](const ScsiContext& s) { return ReadTOC(s, 1, 2, TocFormat::kAtip, true, false, toc, 0); },
       {0x43, 0x02, 0x04, 0, 0, 0, 0, 0x04, 0x00, 0},
       D::kFromDevice,
       1024,
       1},
      {"GetConfiguration",
       [](const ScsiContext& s) {
         // Fails too where the profile is not read out of the header.
         ScsiResult read = GetConfiguration(s, 1, 2, profile);
         // Only a successful read is turned into a bad answer, so that the failure test still sees
         // kFailed and its sense.
         if (read.ok() && profile != 0x0009) read.outcome = ScsiOutcome::kBadAnswer;
         return read;
       },
       {0x46, 0x02, 0, 0, 0, 0, 0, 0x00, 0x08, 0},
       D::kFromDevice,
       8,
       1},
      {"ReadTOC legacy full",
       [](const ScsiContext& s) {
         // The legacy form carries the format in the top two bits of the last byte: 2 << 6 is
         // 0x80.
         return ReadTOC(s, 1, 2, TocFormat::kTocFull, false, true, toc, 0);
       },
       {0x43, 0x00, 0x00, 0, 0, 0, 0, 0x04, 0x00, 0x80},
       D::kFromDevice,
       1024,
       1},
      {"ReadCD Mode1 at 16",
       [](const ScsiContext& s) {
         return ReadCD(s, 1, 2, SectorMode::kMode1, false, false, 16, 1, {sector.data(), 2048});
       },
       {0xBE, 0, 0, 0, 0, 0x10, 0, 0, 0x01, 0x10, 0, 0},
       D::kFromDevice,
       2048,
       1},
      {"ReadCD raw with sub-channel",
       [](const ScsiContext& s) {
         // The address has four different bytes, so a swapped byte order would show. The buffer of
         // 2448 bytes is a raw sector of 2352 with 96 bytes of sub-channel data behind it.
         return ReadCD(s, 1, 2, SectorMode::kUnknown, true, true, 0x12345678, 1, sector);
       },
       {0xBE, 0, 0x12, 0x34, 0x56, 0x78, 0, 0, 0x01, 0xF8, 0x01, 0},
       D::kFromDevice,
       2448,
       1},
      {"ReadDiscInformation",
       [](const ScsiContext& s) { return ReadDiscInformation(s, 1, 2, disc); },
       {0x51, 0, 0, 0, 0, 0, 0, 0x00, 0x64, 0},
       D::kFromDevice,
       100,
       3},
      {"ReadTrackInformation FFh",
       [](const ScsiContext& s) { return ReadTrackInformation(s, 1, 2, 0xFF, track); },
       {0x52, 0x01, 0, 0, 0, 0xFF, 0, 0x00, 0x64, 0},
       D::kFromDevice,
       100,
       3},
      {"SendCueSheet",
       [](const ScsiContext& s) { return SendCueSheet(s, 1, 2, cueSheet); },
       {0x5D, 0, 0, 0, 0, 0, 0, 0x00, 0x30, 0},
       D::kToDevice,
       48,
       1},
      {"Write10 in the lead-in",
       [](const ScsiContext& s) {
         // A negative address goes out as 32-bit two's complement: -11634 is 0xFFFFD28E. Blocks of
         // 2368 bytes are 2352 of sector and 16 of sub-channel.
         return Write10(s, 1, 2, -11634, 27, {packet.data(), 27 * 2368u});
       },
       {0x2A, 0, 0xFF, 0xFF, 0xD2, 0x8E, 0, 0x00, 0x1B, 0},
       D::kToDevice,
       63936,
       1},
      {"Write12 of 27 sectors",
       [](const ScsiContext& s) {
         // WRITE(12) has a four-byte count, so the 27 (0x1B) stands in byte 9, not in byte 8 as
         // with WRITE(10).
         return Write12(s, 1, 2, 150, 27, {packet.data(), 27 * 2352u});
       },
       {0xAA, 0, 0, 0, 0, 0x96, 0, 0, 0, 0x1B, 0, 0},
       D::kToDevice,
       63504,
       1},
  };
}

// GoogleTest builds a new fixture for each test, so requests, script and time start afresh there,
// but not between the steps within one test.
class MmcCommands : public ::testing::Test {
 protected:
  FakeTransport transport;
  FakeClock clock;
  // Must stay below the transport and the clock: members are initialised in the order of their
  // declaration, and this one is made from both.
  ScsiContext scsi{transport, clock};
};

TEST_F(MmcCommands, EveryCdbAsTheDriveReceivesIt) {
  transport.answer = AnswerLikeADrive;
  for (const CommandCase& c : CommandCases()) {
    SCOPED_TRACE(c.name);
    // The transport is shared by all the rows, and the count below is meant for this one alone.
    transport.requests.clear();
    const ScsiResult result = c.run(scsi);
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(result.notices.empty());
    ASSERT_EQ(transport.requests.size(), 1u);
    const test::RecordedRequest& r = transport.requests[0];
    EXPECT_EQ(r.haId, 1);
    EXPECT_EQ(r.target, 2);
    EXPECT_EQ(r.lun, 0);
    EXPECT_EQ(r.cdbLength, c.cdb.size());
    std::vector<uint8_t> expected = c.cdb;
    // The transport records all 16 bytes, so the padding also proves that nothing stray is left
    // behind the CDB's own length.
    expected.resize(16, 0);
    EXPECT_THAT(r.cdb, ElementsAreArray(expected));
    EXPECT_EQ(r.direction, c.direction);
    EXPECT_EQ(r.bufferLength, c.bufferLength);
    // What moves is what the CDB says, and the CDB is as long as its opcode's group says; an
    // opcode missing from the command table would slip past both checks.
    ASSERT_NE(FindMmcCommand(r.cdb[0]), nullptr) << std::hex << int{r.cdb[0]};
    std::array<uint8_t, 16> cdb{};
    std::copy(r.cdb.begin(), r.cdb.end(), cdb.begin());
    // A CDB whose transfer length cannot be told from its bytes falls back to the recorded length
    // and passes.
    EXPECT_EQ(r.bufferLength, CdbTransferLength(cdb).value_or(r.bufferLength));
    EXPECT_EQ(r.direction == DataDirection::kNone, r.bufferLength == 0);
    EXPECT_EQ(r.cdbLength, CdbLengthOfOpcode(r.cdb[0]));
  }
  // Checked once for the whole table: a command that succeeds at its first attempt costs no pause.
  EXPECT_EQ(clock.Sleeps(), 0u);
}

// A plain refusal is followed by 250 ms, the last attempt included: 750 ms for a command with
// three attempts and 250 ms for one with a single attempt.
TEST_F(MmcCommands, EachCommandMakesItsAttemptsWithPausesAfterEveryFailure) {
  // Illegal request, invalid field in CDB: neither a busy drive nor a recovered error, so it takes
  // the ordinary path of attempts and pauses.
  transport.answer = [](ScsiRequest& r) { Fail(r, 0x05, 0x24, 0x00); };
  for (const CommandCase& c : CommandCases()) {
    SCOPED_TRACE(c.name);
    transport.requests.clear();
    clock.Reset();
    const ScsiResult result = c.run(scsi);
    EXPECT_EQ(result.outcome, ScsiOutcome::kFailed);
    EXPECT_EQ(result.sense, kSenseInvalidFieldInCdb);
    EXPECT_EQ(transport.requests.size(), static_cast<size_t>(c.attempts));
    EXPECT_EQ(clock.NowMs(), 250u * c.attempts);
  }
}

// The drive reports success here, yet the length field in its four bytes is 0. The functions must
// look into the answer and treat it like a refusal, with the same three attempts and 250 ms
// pauses.
TEST_F(MmcCommands, InformationAnswersOfLengthZeroCountAsFailedAttempts) {
  transport.answer = [](ScsiRequest& r) {
    const std::array<uint8_t, 4> empty{};
    Reply(r, empty);
  };
  TDiscInformation disc;
  EXPECT_EQ(ReadDiscInformation(scsi, 0, 0, disc).outcome, ScsiOutcome::kBadAnswer);
  EXPECT_EQ(transport.requests.size(), 3u);
  EXPECT_EQ(clock.NowMs(), 750u);
  TTrackInformation track;
  EXPECT_EQ(ReadTrackInformation(scsi, 0, 0, 1, track).outcome, ScsiOutcome::kBadAnswer);
  // A running total: three requests from the disc information and three from the track
  // information.
  EXPECT_EQ(transport.requests.size(), 6u);

  // A drive that succeeds without moving any data has not answered either.
  transport.answer = nullptr;
  EXPECT_TRUE(ReadDiscInformation(scsi, 0, 0, disc).failed());
}

// Reads the answers of AnswerLikeADrive back as fields, which ties the byte positions there to the
// members of the two records.
TEST_F(MmcCommands, ReadDiscAndTrackInformationFillTheirRecords) {
  transport.answer = AnswerLikeADrive;
  TDiscInformation disc;
  ASSERT_TRUE(ReadDiscInformation(scsi, 0, 0, disc).ok());
  EXPECT_EQ(disc.DiscInfoLength, 0x20);
  EXPECT_EQ(disc.Raw[6], 1);
  EXPECT_EQ(disc.LastTrackInLastSession, 1);
  // Comes from bit 0x20 in byte 7 of the answer.
  EXPECT_TRUE(disc.Unrestricted);
  EXPECT_EQ(disc.LastSessionLeadIn, -11634);
  EXPECT_EQ(disc.LastLeadOutStart, 359849);
  // The bytes that came, not the 100 that the CDB allowed for.
  EXPECT_EQ(disc.ReturnedLength, 34);

  TTrackInformation track;
  ASSERT_TRUE(ReadTrackInformation(scsi, 0, 0, 0xFF, track).ok());
  EXPECT_EQ(track.DataLength, 0x22);
  EXPECT_EQ(track.TrackMode, 4);
  EXPECT_TRUE(track.Blank);
  EXPECT_EQ(track.DataMode, 0x0F);
}

TEST_F(MmcCommands, ABusyDriveIsWaitedForWithoutAnyBox) {
  // Becoming ready for two seconds, then ready.
  transport.answer = [this](ScsiRequest& r) {
    // The script goes by the fake clock, so the drive becomes ready only because the code under
    // test sleeps.
    if (clock.NowMs() < 2000) Fail(r, 0x02, 0x04, 0x01);
  };
  const ScsiResult waited = TestUnitReady(scsi, 0, 0);
  EXPECT_TRUE(waited.ok());
  EXPECT_TRUE(waited.notices.empty());
  // Polled each 100 ms: the requests at 0 to 1900 ms find it busy, which makes 20 sleeps, and the
  // 21st request at 2000 ms succeeds. That is far more than the three attempts of TEST UNIT READY,
  // because busy answers are not counted as attempts.
  EXPECT_EQ(clock.Sleeps(), 20u);
  EXPECT_EQ(transport.requests.size(), 21u);

  // "Insufficient time" is waited for the same way.
  clock.Reset();
  transport.requests.clear();
  transport.answer = [this](ScsiRequest& r) {
    if (clock.NowMs() < 500) Fail(r, 0x06, 0x2E, 0x00);
  };
  EXPECT_TRUE(TestUnitReady(scsi, 0, 0).ok());
  // Busy at 0, 100, 200, 300 and 400 ms, ready at 500 ms.
  EXPECT_EQ(transport.requests.size(), 6u);
}

TEST_F(MmcCommands, ADriveBusyForeverTimesOutOnceItsBoundIsSpent) {
  transport.answer = [](ScsiRequest& r) { Fail(r, 0x02, 0x04, 0x08); };
  std::array<uint8_t, 36> answer{};
  const ScsiResult asked = Inquiry(scsi, 0, 0, answer);
  EXPECT_TRUE(asked.timedOut());
  // The first request and one after each of the 300 waits.
  EXPECT_EQ(transport.requests.size(), 301u);
  EXPECT_EQ(clock.NowMs(), 300u * 100);  // 30 s of waits; a time-out ends the attempts at once
  EXPECT_THAT(NoticeBoxes(asked),
              ElementsAre(BoxNotice{BoxKind::kError, std::string(kOperationTimedOutText)}));

  // A write reports the busy sense it gave up on.
  std::array<uint8_t, 2352> data{};
  const ScsiResult written = Write10(scsi, 0, 0, 0, 1, data);
  EXPECT_TRUE(written.timedOut());
  EXPECT_EQ(written.sense, (TSenseInfo{0x02, 0x04, 0x08}));
  EXPECT_THAT(written.notices, ElementsAre(ScsiNotice::kTimedOut));

  // What was decided before the command went out comes before the time-out.
  std::array<uint8_t, kTocBufferSize> toc{};
  // The order matters to the caller, who shows the notices as they stand in the list.
  EXPECT_THAT(ReadTOC(scsi, 0, 0, TocFormat::kPma, false, true, toc, 0).notices,
              ElementsAre(ScsiNotice::kLegacyTocFormat, ScsiNotice::kTimedOut));

  // The operation times out once, however many attempts it has: TEST UNIT READY has three.
  EXPECT_THAT(TestUnitReady(scsi, 0, 0).notices, ElementsAre(ScsiNotice::kTimedOut));
}

// Shares sense key 2 with a drive becoming ready, but 3A means no medium, and waiting would not
// help. It gets the three ordinary attempts of 250 ms each instead of the 30 s of polling.
TEST_F(MmcCommands, NoDiscIsNotWaitedFor) {
  transport.answer = [](ScsiRequest& r) { Fail(r, 0x02, 0x3A, 0x00); };
  const ScsiResult tested = TestUnitReady(scsi, 0, 0);
  EXPECT_EQ(tested.outcome, ScsiOutcome::kFailed);
  EXPECT_TRUE(tested.notices.empty());
  EXPECT_EQ(transport.requests.size(), 3u);
  EXPECT_EQ(clock.NowMs(), 750u);
}

// RECOVERED ERROR: the drive did the work; the operation succeeds at its first attempt with the
// bytes that came, and owes a log line, not a box.
TEST_F(MmcCommands, ARecoveredErrorIsSuccessWithALogLine) {
  transport.answer = [](ScsiRequest& r) {
    // Fail sets the error status and CHECK CONDITION, so only sense key 1 tells the code that the
    // work was done.
    Fail(r, 0x01, 0x17, 0x01);
    r.transferred = r.bufferLength;
  };
  std::array<uint8_t, 2352> sector{};
  const ScsiResult read =
      ReadCD(scsi, 0, 0, SectorMode::kUnknown, true, false, 300, 1, std::span<uint8_t>(sector));
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.transferred, 2352u);
  EXPECT_EQ(read.sense, (TSenseInfo{1, 0x17, 0x01}));
  EXPECT_TRUE(NoticeBoxes(read).empty());
  EXPECT_THAT(NoticeLogLines(read),
              ElementsAre("The drive recovered from an error: 01/17/01 (all hex) RECOVERED DATA "
                          "WITH RETRIES"));
  // Sent once, not again: the read, the flush and the one TEST UNIT READY that finds it done.
  EXPECT_TRUE(SynchronizeCache(scsi, 0, 0).ok());
  EXPECT_EQ(transport.requests.size(), 3u);
  EXPECT_EQ(clock.NowMs(), 0u);
}

// Nobody answers at this address, so neither a pause nor the polling that normally follows
// SYNCHRONIZE CACHE makes sense: one request and no time spent.
TEST_F(MmcCommands, AnAddressWithoutADeviceEndsAtOnce) {
  transport.answer = [](ScsiRequest& r) { r.status = kSrbStatusNoDevice; };
  EXPECT_EQ(SynchronizeCache(scsi, 0, 5).outcome, ScsiOutcome::kNoDevice);
  EXPECT_EQ(transport.requests.size(), 1u);
  EXPECT_EQ(clock.NowMs(), 0u);
}

// The caller gets the drive's own sense with the failure, and the whole sector went out with the
// request.
TEST_F(MmcCommands, WritesHandBackTheirSense) {
  transport.answer = [](ScsiRequest& r) { Fail(r, 0x03, 0x0C, 0x09); };
  std::array<uint8_t, 2352> data{};
  const ScsiResult written = Write12(scsi, 0, 0, 0, 1, data);
  EXPECT_TRUE(written.failed());
  EXPECT_EQ(written.sense, (TSenseInfo{0x03, 0x0C, 0x09}));
  EXPECT_EQ(transport.requests[0].dataOut.size(), 2352u);
}

// The functions must refuse these before anything reaches the transport. The 16-byte buffer would
// be far too small for a real sector and will do only because nothing is sent.
TEST_F(MmcCommands, RequestsThatCannotBeExpressedAreNotSent) {
  std::array<uint8_t, 16> data{};
  const ScsiOutcome notSent = ScsiOutcome::kNotSent;
  // One more than the two count bytes of WRITE(10) can hold; cut to 16 bits it would ask for 0
  // blocks.
  EXPECT_EQ(Write10(scsi, 0, 0, 0, 65536, data).outcome, notSent);
  EXPECT_EQ(Write10(scsi, 0, 0, 0, -1, data).outcome, notSent);
  EXPECT_EQ(Write12(scsi, 0, 0, 0, -1, data).outcome, notSent);
  std::vector<uint8_t> hugeSheet(65536);
  EXPECT_EQ(SendCueSheet(scsi, 0, 0, hugeSheet).outcome, notSent);
  std::vector<uint8_t> hugeBuffer(65536);
  // The allocation length of MODE SENSE(10) has two bytes as well, so 65535 is its limit.
  EXPECT_EQ(ModeSense10(scsi, 0, 0, 0, 0x2A, hugeBuffer).outcome, notSent);
  TDriveData drive = DriveWithWriteParameters();
  drive.WriteParametersLength = 0;
  EXPECT_EQ(ModeSelect10(scsi, drive, RecordingMethod::kDiscAtOnce, TrackMode::kAudio,
                         SessionFormat::kCdDaOrCdRom, false, false)
                .outcome,
            notSent);
  EXPECT_TRUE(transport.requests.empty());
}

TEST_F(MmcCommands, StartStopActionsAreKnownByTheirExactTexts) {
  const std::pair<StartStopAction, std::string> actions[] = {{StartStopAction::kStop, "Stop"},
                                                             {StartStopAction::kStart, "Start"},
                                                             {StartStopAction::kEject, "Eject"},
                                                             {StartStopAction::kLoad, "Load"}};
  for (const auto& [action, text] : actions) {
    EXPECT_EQ(StartStopActionText(action), text);
    EXPECT_EQ(ParseStartStopAction(text), action) << text;
  }
  // Letter case counts here, unlike in ParseTocFormat, which takes "sessioninfo" as well as
  // "SESSIONINFO".
  for (const char* text : {"eject", "STOP", "", "Unload"}) {
    EXPECT_EQ(ParseStartStopAction(text), std::nullopt) << text;
  }
}

// The outcome is good although no command went out, so the box is the caller's only sign of the
// misuse.
TEST_F(MmcCommands, StartStopUnitWithAnUnknownActionOnlyOwesTheMisuseBox) {
  const ScsiResult result = StartStopUnit(scsi, 0, 0, static_cast<StartStopAction>(4));
  EXPECT_TRUE(result.ok());
  EXPECT_TRUE(transport.requests.empty());
  EXPECT_THAT(NoticeBoxes(result),
              ElementsAre(BoxNotice{BoxKind::kError, std::string(kIllegalStartStopText)}));
}

// 255 bytes pass without a notice in the command table, so 256 is the first length that warns. It
// is not cut down: 0x0100 goes out as 0x01 and 0x00.
TEST_F(MmcCommands, ModeSenseAbove255BytesWarnsAndStillSendsTheFullLength) {
  std::vector<uint8_t> buffer(256);
  const ScsiResult result = ModeSense10(scsi, 0, 0, 0, 0x2A, buffer);
  EXPECT_TRUE(result.ok());
  EXPECT_THAT(NoticeBoxes(result),
              ElementsAre(BoxNotice{BoxKind::kError, std::string(kModeSenseBufferWarningText)}));
  ASSERT_EQ(transport.requests.size(), 1u);
  EXPECT_EQ(transport.requests[0].cdb[7], 0x01);
  EXPECT_EQ(transport.requests[0].cdb[8], 0x00);
}

// The format, 0 to 4, normally stands in byte 2. The legacy form leaves that byte 0 and uses the
// top two bits of byte 9, so 1 becomes 0x40 and 2 becomes 0x80.
TEST_F(MmcCommands, ReadTocFormats) {
  std::array<uint8_t, kTocBufferSize> toc{};
  struct Case {
    const char* text;  // as it comes in: any letter case
    bool legacy;
    uint8_t byte2;
    uint8_t byte9;
  };
  for (const Case& c :
       {Case{"TOC", false, 0, 0}, Case{"sessioninfo", false, 1, 0}, Case{"TocFull", false, 2, 0},
        Case{"PMA", false, 3, 0}, Case{"ATIP", false, 4, 0}, Case{"SESSIONINFO", true, 0, 0x40},
        Case{"TOCFULL", true, 0, 0x80}, Case{"TOC", true, 0, 0}}) {
    SCOPED_TRACE(c.text);
    const std::optional<TocFormat> format = ParseTocFormat(c.text);
    ASSERT_TRUE(format);
    transport.requests.clear();
    EXPECT_TRUE(ReadTOC(scsi, 0, 0, *format, false, c.legacy, toc, 0).notices.empty());
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_EQ(transport.requests[0].cdb[2], c.byte2);
    EXPECT_EQ(transport.requests[0].cdb[9], c.byte9);
  }
}

// A format text that names none of the five is refused where it comes in; it used to read the
// plain TOC without a word.
TEST_F(MmcCommands, AnUnknownTocFormatTextIsRefused) {
  // Only the letter case is forgiven: a trailing blank, a shortened name or the words in another
  // order is no match.
  for (const char* text : {"whatever", "", "TOC ", "FULLTOC", "SESSION"}) {
    EXPECT_EQ(ParseTocFormat(text), std::nullopt) << text;
  }
  const std::pair<TocFormat, std::string> formats[] = {{TocFormat::kToc, "TOC"},
                                                       {TocFormat::kSessionInfo, "SESSIONINFO"},
                                                       {TocFormat::kTocFull, "TOCFULL"},
                                                       {TocFormat::kPma, "PMA"},
                                                       {TocFormat::kAtip, "ATIP"}};
  for (const auto& [format, text] : formats) {
    EXPECT_EQ(TocFormatText(format), text);
    EXPECT_EQ(ParseTocFormat(text), format) << text;
  }
}

TEST_F(MmcCommands, LegacyPmaOrAtipWarnsThenReadsThePlainToc) {
  const std::array<uint8_t, 12> answer{0x00, 0x0A, 0x01, 0x01};
  transport.answer = [&](ScsiRequest& r) { Reply(r, answer); };
  std::array<uint8_t, kTocBufferSize> toc{};
  // Any value but 0 will do: it lets the check of byte 100, well behind the 12 bytes of the
  // answer, tell a cleared buffer from an untouched one.
  toc.fill(0xEE);
  const ScsiResult result = ReadTOC(scsi, 0, 0, TocFormat::kAtip, true, true, toc, 0);
  EXPECT_TRUE(result.ok());
  EXPECT_THAT(NoticeBoxes(result),
              ElementsAre(BoxNotice{BoxKind::kPlain, std::string(kLegacyReadTocText)}));
  // Both places for a format are 0, which asks for the plain TOC; the ATIP request itself is
  // dropped.
  EXPECT_EQ(transport.requests[0].cdb[2], 0);
  EXPECT_EQ(transport.requests[0].cdb[9], 0);
  EXPECT_EQ(result.transferred, 12u);
  EXPECT_EQ(toc[1], 0x0A);
  EXPECT_EQ(toc[100], 0);  // the buffer was cleared before the read
}

// Byte 9 selects the parts of a sector: 0x80 sync, 0x60 both headers, 0x10 user data, 0x08
// EDC/ECC, together 0xF8 for a raw read. Cooked Mode 2 sectors take 0x58, which is sub-header
// 0x40, user data and EDC/ECC. Audio has user data only, so raw changes nothing for it.
TEST_F(MmcCommands, ReadCdFieldSelection) {
  std::array<uint8_t, 2448> buffer{};
  struct Case {
    SectorMode type;
    bool raw;
    uint8_t byte9;
  };
  for (const Case& c :
       {Case{SectorMode::kAudio, false, 0x10}, Case{SectorMode::kAudio, true, 0x10},
        Case{SectorMode::kMode1, true, 0xF8}, Case{SectorMode::kUnknown, true, 0xF8},
        Case{SectorMode::kM2F1, false, 0x58}, Case{SectorMode::kM2F2, false, 0x58},
        Case{SectorMode::kMode2, false, 0x58}, Case{SectorMode::kMode1, false, 0x10},
        Case{SectorMode::kUnknown, false, 0x10}}) {
    SCOPED_TRACE(std::string(SectorModeText(c.type)) + (c.raw ? " raw" : ""));
    transport.requests.clear();
    EXPECT_TRUE(ReadCD(scsi, 0, 0, c.type, c.raw, false, 0, 1, buffer).ok());
    EXPECT_EQ(transport.requests[0].cdb[9], c.byte9);
    // No sub-channel was asked for; the raw case in the command table has 0x01 here.
    EXPECT_EQ(transport.requests[0].cdb[10], 0);
  }
}

// Follows the page from the drive's answer to what is sent back, with some fields replaced and
// others kept.
TEST_F(MmcCommands, ModeSelectSendsTheBuiltPage) {
  const TDriveData drive = DriveWithWriteParameters();
  EXPECT_TRUE(ModeSelect10(scsi, drive, RecordingMethod::kDiscAtOnce, TrackMode::kMode1,
                           SessionFormat::kCdDaOrCdRom, true, false)
                  .ok());
  ASSERT_EQ(transport.requests.size(), 1u);
  const std::vector<uint8_t>& list = transport.requests[0].dataOut;
  ASSERT_EQ(list.size(), 60u);  // as the CDB says, not the 155 bytes the list is built in
  // The length 0x3A from the drive's header must not go back: that field is reserved in MODE
  // SELECT.
  EXPECT_THAT(std::vector<uint8_t>(list.begin(), list.begin() + 8), ::testing::Each(0));
  EXPECT_EQ(list[8], 0x05);
  EXPECT_EQ(list[9], 0x32);
  // Test write, 0x10, with write type 3, raw; the drive's page had 0x01, track at once.
  EXPECT_EQ(list[10], 0x13);
  EXPECT_EQ(list[11], 0x00);  // raw writing: the host's Q says what each track is
  // Raw blocks with P and Q sub-channel, 2368 bytes each; the drive's page had 8.
  EXPECT_EQ(list[12], 0x01);
  EXPECT_EQ(list[13], 0x07);  // link size kept
  // The pause length of 150 is kept from the drive's page too.
  EXPECT_EQ(list[23], 0x96);
  // The MCN that the drive reported, its valid flag and first digit, is gone.
  EXPECT_THAT(std::vector<uint8_t>(list.begin() + 24, list.end()), ::testing::Each(0));
}

}  // namespace
}  // namespace kl
