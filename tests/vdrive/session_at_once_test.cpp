// Session-at-once: the cue sheet checks, the drive completing and indexing what it is sent, and
// the TOC it records.
#include <functional>

#include "formats/byte_order.h"
#include "formats/subchannel.h"
#include "vdrive/disc_image.h"

#include "formats/edc_ecc.h"
#include "vdrive/sector_build.h"
#include "vdrive_support.h"

namespace kl::test {
namespace {

// Two audio tracks of 1000 blocks, each after a 150-block pregap.
const std::vector<uint8_t> kTwoAudioTracks = {0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  //
                                              0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
                                              0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,  //
                                              0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x19,  //
                                              0x01, 0x02, 0x01, 0x00, 0x00, 0x00, 0x11, 0x19,  //
                                              0x01, 0xAA, 0x01, 0x01, 0x00, 0x00, 0x1E, 0x32};

// One Mode 1 track of 300 blocks sent as 2048-byte user data.
const std::vector<uint8_t> kMode1Track = {0x41, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00,  //
                                          0x41, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,  //
                                          0x41, 0x01, 0x01, 0x10, 0x00, 0x00, 0x02, 0x00,  //
                                          0x41, 0xAA, 0x01, 0x14, 0x00, 0x00, 0x06, 0x00};

// A pattern that depends on address and offset, so a block shifted in place or by some bytes is
// noticed. Byte 0 of LBA 1000 is 7000 mod 256 = 88. Pregap addresses work too, since the cast
// wraps negative values: LBA -150 starts with 230.
void AudioBlock(int32_t lba, uint8_t* block) {
  for (int i = 0; i < 2352; ++i) block[i] = static_cast<uint8_t>(lba * 7 + i);
}

// Steps by 3 per byte where AudioBlock steps by 1, so the two kinds of block cannot pass for one
// another in the tests that mix them.
void UserBlock(int32_t lba, uint8_t* block) {
  for (int i = 0; i < 2048; ++i) block[i] = static_cast<uint8_t>(lba + i * 3);
}

// Gathers the Q channel from 96 raw P-W bytes, in which every byte carries one bit of Q. Of the 12
// bytes returned, the first ten are content and the last two the CRC.
std::vector<uint8_t> QOf(const std::vector<uint8_t>& subchannel) {
  vdrive::QFrame q;
  SubQFromPw(subchannel.data(), q);
  return std::vector<uint8_t>(q, q + 12);
}

// An audio track of 300 blocks, then a Mode 1 track of 300 sent as 2048-byte blocks, its pregap
// at 300-449.
const std::vector<uint8_t> kAudioThenData = {0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  //
                                             0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
                                             0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,  //
                                             0x41, 0x02, 0x00, 0x10, 0x00, 0x00, 0x06, 0x00,  //
                                             0x41, 0x02, 0x01, 0x10, 0x00, 0x00, 0x08, 0x00,  //
                                             0x41, 0xAA, 0x01, 0x14, 0x00, 0x00, 0x0C, 0x00};

class SessionAtOnceTest : public DriveFixture {};

// Times in a cue sheet count from 00:00:00 at LBA -150. Track 2's INDEX 01 at 00:17:25 is frame
// 1300, so LBA 1150 (0x047E), and the lead-out at 00:30:50 is frame 2300, so LBA 2150 (0x0866).
TEST_F(SessionAtOnceTest, TwoAudioTracksGiveTheirTocAndPregapIndex) {
  ASSERT_TRUE(Select({2, 0, 0}).Good());
  ASSERT_TRUE(SendCue(kTwoAudioTracks).Good());
  // Accepting the sheet moves the next writable address to the start of the first pregap, which
  // the host has to send itself.
  EXPECT_EQ(static_cast<int32_t>(Get32(In(TrackInfo(0xFF), 100).data, 12)), -150);
  // Two pregaps of 150 and two tracks of 1000 make 2300 blocks, which fill the sheet exactly up to
  // its lead-out.
  ASSERT_TRUE(WriteBlocks(-150, 2300, 2352, AudioBlock).Good());
  ASSERT_TRUE(None(kSyncCache).Good());

  // The length field 0x1A counts the 26 bytes after it: the first and last track numbers and three
  // descriptors of 8 bytes, for tracks 1 and 2 and the lead-out AAh.
  EXPECT_EQ(In(ReadToc(0), 1024).data,
            (std::vector<uint8_t>{0x00, 0x1A, 0x01, 0x02, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00,
                                  0x00, 0x00, 0x00, 0x10, 0x02, 0x00, 0x00, 0x00, 0x04, 0x7E,
                                  0x00, 0x10, 0xAA, 0x00, 0x00, 0x00, 0x08, 0x66}));
  const Answer msf = In(ReadToc(0, true), 1024);
  EXPECT_EQ(std::vector<uint8_t>(msf.data.begin() + 16, msf.data.begin() + 20),
            (std::vector<uint8_t>{0x00, 0x00, 0x11, 0x19}));  // 00:17:25
  EXPECT_EQ(std::vector<uint8_t>(msf.data.begin() + 24, msf.data.begin() + 28),
            (std::vector<uint8_t>{0x00, 0x00, 0x1E, 0x32}));  // 00:30:50
  // Disc and last session are both complete. In session-at-once the synchronisation finishes the
  // session, with no close command sent.
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x0E);

  // Track 2's pregap: INDEX 00, counting down, P set; then INDEX 01 from zero.
  const Answer pregap = In(ReadCd(1000, 1, 0x10, 1), 2448);
  ASSERT_TRUE(pregap.Good());
  std::vector<uint8_t> expected(2352);
  AudioBlock(1000, expected.data());
  EXPECT_EQ(std::vector<uint8_t>(pregap.data.begin(), pregap.data.begin() + 2352), expected);
  const std::vector<uint8_t> sub(pregap.data.begin() + 2352, pregap.data.end());
  // Bit 7 of every raw sub-channel byte belongs to P.
  EXPECT_EQ(sub[0] & 0x80, 0x80);
  const std::vector<uint8_t> q = QOf(sub);
  // Track 2, INDEX 00. The relative time of the first pregap block is 1150 - 1 - 1000 = 149
  // frames, or 00:01:74, and the absolute time 1000 + 150 = 1150 frames, or 00:15:25. Q holds
  // these in BCD, unlike the binary times of the TOC above.
  EXPECT_EQ(std::vector<uint8_t>(q.begin(), q.begin() + 10),
            (std::vector<uint8_t>{0x01, 0x02, 0x00, 0x00, 0x01, 0x74, 0x00, 0x00, 0x15, 0x25}));
  EXPECT_EQ(LoadBe16(&q[10]), SubQCrc16(q.data()));
  const Answer start = In(ReadCd(1150, 1, 0x00, 2), 16);
  // The first block of INDEX 01 has relative time zero, and its absolute time 00:17:25 matches the
  // TOC entry for track 2.
  EXPECT_EQ(std::vector<uint8_t>(start.data.begin(), start.data.begin() + 10),
            (std::vector<uint8_t>{0x01, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x17, 0x25}));
}

TEST_F(SessionAtOnceTest, DataSentAsUserBytesIsCompletedBySector) {
  ASSERT_TRUE(Select({2, 4, 8}).Good());
  ASSERT_TRUE(SendCue(kMode1Track).Good());
  // The pregap is sent as 2048-byte blocks as well: 150 for it and 300 for the track.
  ASSERT_TRUE(WriteBlocks(-150, 450, 2048, UserBlock).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  // Flags F8h ask for the entire 2352-byte sector, which brings back the parts the host never
  // sent: sync, header, EDC and ECC.
  const Answer raw = In(ReadCd(0, 300, 0xF8), 300 * 2352);
  ASSERT_TRUE(raw.Good());
  ASSERT_EQ(raw.data.size(), 300u * 2352);
  std::vector<std::string> log;
  for (int32_t lba = 0; lba < 300; ++lba) {
    const uint8_t* sector = raw.data.data() + lba * 2352;
    // The check returns true when it finds something wrong, so false is the pass. The log is
    // looked at just in the failing case, where the message is built.
    ASSERT_FALSE(CheckMode1Sector(sector, lba, log)) << log.front();
    std::vector<uint8_t> user(2048);
    UserBlock(lba, user.data());
    // User data starts after 12 bytes of sync and 4 of header.
    ASSERT_TRUE(std::equal(user.begin(), user.end(), sector + 16)) << lba;
  }
  EXPECT_EQ(raw.data[12], 0x00);  // header of LBA 0: 00:02:00
  EXPECT_EQ(raw.data[13], 0x02);
  const Answer cooked = In(ReadCd(5, 1, 0x10), 2048);
  std::vector<uint8_t> user(2048);
  UserBlock(5, user.data());
  EXPECT_EQ(cooked.data, user);
  // Byte 5 belongs to the first track descriptor: ADR 1 and CONTROL 4, a data track.
  EXPECT_EQ(In(ReadToc(0), 1024).data[5], 0x14);
}

TEST_F(SessionAtOnceTest, RefusesMalformedCueSheets) {
  struct Case {
    const char* what;
    // Spoils a fresh copy of kTwoAudioTracks in one place, so a refusal can be traced to that
    // change.
    std::function<void(std::vector<uint8_t>&)> change;
    TSenseInfo sense;
  };
  // Byte m of entry n is s[8 * n + m], with the time in bytes 5 to 7. So s[38] moves track 2's
  // INDEX 01 to 00:14:25, before its INDEX 00 at 00:15:25. With s[46] at 0x14 the lead-out is at
  // 00:20:50, which leaves track 2 just 250 blocks from 00:17:25, below the 300 of 4 seconds.
  const Case cases[] = {
      {"size not a multiple of 8", [](auto& s) { s.pop_back(); }, TSenseInfo{5, 0x1A, 0}},
      {"lead-in not at 00:00:00", [](auto& s) { s[7] = 1; }, kSenseInvalidFieldInList},
      {"first track not at 00:00:00", [](auto& s) { s[15] = 5; }, kSenseInvalidFieldInList},
      {"time going backwards", [](auto& s) { s[38] = 0x0E; }, kSenseInvalidFieldInList},
      {"track 1 starting before 00:02:00", [](auto& s) { s[22] = 1; }, kSenseInvalidFieldInList},
      {"track number skipped", [](auto& s) { s[25] = s[33] = 3; }, kSenseInvalidFieldInList},
      {"track without INDEX 01", [](auto& s) { s.erase(s.begin() + 16, s.begin() + 24); },
       kSenseInvalidFieldInList},
      {"data form of a data track on audio", [](auto& s) { s[19] = 0x10; },
       kSenseInvalidFieldInList},
      {"CD-TEXT in the lead-in", [](auto& s) { s[3] = 0x41; }, kSenseInvalidFieldInList},
      {"track shorter than 4 s", [](auto& s) { s[46] = 0x14; }, kSenseInvalidFieldInList},
      {"lead-out in lead-in time", [](auto& s) { s[45] = 90; }, kSenseInvalidFieldInList},
      {"no lead-out", [](auto& s) { s.resize(40); }, kSenseInvalidFieldInList},
  };
  ASSERT_TRUE(Select({2, 0, 0}).Good());
  for (const Case& c : cases) {
    std::vector<uint8_t> sheet = kTwoAudioTracks;
    c.change(sheet);
    EXPECT_EQ(SendCue(sheet).sense, c.sense) << c.what;
  }
  // Nothing is accepted before a cue sheet, or in another write type.
  EXPECT_EQ(Out(Write10(-150, 1), std::vector<uint8_t>(2352)).sense, kSenseCommandSequence);
  // This sheet is well formed; under track-at-once parameters it is the command itself that is out
  // of sequence.
  ASSERT_TRUE(Select({1, 0, 0}).Good());
  EXPECT_EQ(SendCue(kTwoAudioTracks).sense, kSenseCommandSequence);
}

TEST_F(SessionAtOnceTest, WritesFollowTheSheetWithoutGaps) {
  ASSERT_TRUE(Select({2, 0, 0}).Good());
  ASSERT_TRUE(SendCue(kTwoAudioTracks).Good());
  // After the sheet the drive expects LBA -150; starting at the track and leaving out its pregap
  // is refused.
  EXPECT_EQ(Out(Write10(0, 1), std::vector<uint8_t>(2352)).sense, kSenseInvalidWriteAddress);
  ASSERT_TRUE(WriteBlocks(-150, 10, 2352, AudioBlock).Good());
  // The first ten blocks end at -141, so -140 is next. Leaving out even a single block is an
  // error.
  EXPECT_EQ(Out(Write10(-139, 1), std::vector<uint8_t>(2352)).sense, kSenseInvalidWriteAddress);
  // A host that gives fewer bytes than the blocks need cannot be served at all.
  const Answer shortData = Out(Write10(-140, 2), std::vector<uint8_t>(2352));
  // The address is right, but two blocks need 4704 bytes and 2352 were given. This fails with a
  // transport status and without sense, so it is no answer of the drive's command checks.
  EXPECT_EQ(shortData.status, kSrbStatusError);
  EXPECT_EQ(shortData.sense, kSenseNone);
}

TEST_F(SessionAtOnceTest, AWriteStaysInOneBlockSizeUnlessTheDriveTakesMore) {
  for (const bool across : {false, true}) {
    SCOPED_TRACE(across);
    // Every round records a whole disc, so the folder needs a new blank one, put there while the
    // drive is closed. BlankDisc returns true on failure.
    Close();
    std::string error;
    ASSERT_FALSE(vdrive::BlankDisc(Folder(), 80, error)) << error;
    Open();
    vdrive::DriveFaults faults;
    faults.writeAcrossBlockSizes = across;
    Drive().SetFaults(faults);
    ASSERT_TRUE(Select({2, 0, 0}).Good());
    ASSERT_TRUE(SendCue(kAudioThenData).Good());
    // Ends at LBA 289, so that the next command can straddle LBA 300, where the sheet changes from
    // 2352-byte audio to 2048-byte data.
    ASSERT_TRUE(WriteBlocks(-150, 440, 2352, AudioBlock).Good());
    // 290-299 in 2352 bytes, 300-309 in 2048.
    std::vector<uint8_t> mixed(10 * 2352 + 10 * 2048);
    for (int32_t i = 0; i < 10; ++i) AudioBlock(290 + i, mixed.data() + i * 2352);
    for (int32_t i = 0; i < 10; ++i) UserBlock(300 + i, mixed.data() + 10 * 2352 + i * 2048);
    // Twenty blocks of two sizes make 23520 + 20480 = 44000 bytes. The drive has to work out the
    // length block by block from the sheet.
    const Answer answer = Out(Write10(290, 20), mixed);
    if (!across) {
      EXPECT_EQ(answer.sense, kSenseInvalidFieldInCdb);
      // Starting at 290 again works because the refused command took nothing, not even its ten
      // audio blocks.
      ASSERT_TRUE(WriteBlocks(290, 10, 2352, AudioBlock).Good());  // the host splits it
      ASSERT_TRUE(WriteBlocks(300, 10, 2048, UserBlock).Good());
    } else {
      EXPECT_TRUE(answer.Good());
      EXPECT_EQ(answer.transferred, mixed.size());
    }
    // Both ways arrive at LBA 310, and 440 more blocks reach the lead-out at 750.
    ASSERT_TRUE(WriteBlocks(310, 440, 2048, UserBlock).Good());
    ASSERT_TRUE(None(kSyncCache).Good());
    std::vector<uint8_t> audio(2352);
    // Checks the two sides of the change of size: 299 is the last audio block, and 450 the first
    // block of the data track after its pregap.
    AudioBlock(299, audio.data());
    EXPECT_EQ(In(ReadCd(299, 1, 0x10), 2352).data, audio);
    std::vector<uint8_t> user(2048);
    UserBlock(450, user.data());
    EXPECT_EQ(In(ReadCd(450, 1, 0x10), 2048).data, user);
  }
}

TEST_F(SessionAtOnceTest, SomeDrivesRefuseAnIndexZeroOfNoLength) {
  std::vector<uint8_t> sheet = kTwoAudioTracks;
  sheet[30] = 0x11;  // track 2's INDEX 00 at 00:17:25, with its INDEX 01
  sheet[31] = 0x19;
  ASSERT_TRUE(Select({2, 0, 0}).Good());
  // By default a pregap of no length is taken; track 1 then simply runs up to 1150.
  EXPECT_TRUE(SendCue(sheet).Good());
  vdrive::DriveFaults faults;
  faults.refuseEmptyPregap = true;
  Drive().SetFaults(faults);
  EXPECT_EQ(SendCue(sheet).sense, kSenseInvalidFieldInList);
  // The same setting still accepts a sheet with a real pregap, so it is the empty one that is
  // refused. A new sheet may follow another as long as nothing has been written.
  EXPECT_TRUE(SendCue(kTwoAudioTracks).Good());
}

TEST_F(SessionAtOnceTest, TheCatalogueNumberAndIsrcsOfTheSheetGoIntoQ) {
  // Two audio tracks, the second with an ISRC and its pregap at 860, where a place of the
  // catalogue number (every hundred blocks from absolute frame 10) falls on an index start.
  const std::vector<uint8_t> sheet = {
      0x02, '0',  '1',  '2',  '3',  '4',  '5',  '6',   // catalogue number
      0x02, '7',  '8',  '9',  '0',  '1',  '2',  0x00,  //
      0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,  // lead-in
      0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // track 1
      0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,  //
      0x03, 0x02, 'U',  'S',  'A',  'B',  'C',  '9',   // ISRC of track 2
      0x03, 0x02, '9',  '1',  '2',  '3',  '4',  '5',   //
      0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x0D, 0x23,  // track 2: 00:13:35
      0x01, 0x02, 0x01, 0x00, 0x00, 0x00, 0x0F, 0x23,  // 00:15:35
      0x01, 0xAA, 0x01, 0x01, 0x00, 0x00, 0x1E, 0x32};
  ASSERT_TRUE(Select({2, 0, 0}).Good());
  // Byte 3 is a digit of the catalogue number, and byte 47 the first of the seven digits that end
  // the ISRC.
  for (const size_t at : {size_t{3}, size_t{47}}) {  // a letter among the digits
    std::vector<uint8_t> bad = sheet;
    bad[at] = 'X';
    EXPECT_EQ(SendCue(bad).sense, kSenseInvalidFieldInList) << at;
  }
  ASSERT_TRUE(SendCue(sheet).Good());
  ASSERT_TRUE(WriteBlocks(-150, 2300, 2352, AudioBlock).Good());
  ASSERT_TRUE(None(kSyncCache).Good());

  // Reads the formatted Q of one block, checks its CRC and returns the ten bytes before it, so the
  // comparisons below need not spell out a CRC.
  const auto q = [this](int32_t lba) {
    const Answer answer = In(ReadCd(lba, 1, 0x00, 2), 16);
    EXPECT_TRUE(answer.Good()) << lba;
    std::vector<uint8_t> frame(answer.data.begin(), answer.data.begin() + 12);
    EXPECT_EQ(LoadBe16(&frame[10]), SubQCrc16(frame.data())) << lba;
    frame.resize(10);
    return frame;
  };
  // The catalogue number: 13 digits in BCD, then the absolute frame (00:02:60).
  EXPECT_EQ(q(60),
            (std::vector<uint8_t>{0x02, 0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x20, 0x00, 0x60}));
  // At frame 60 of track 2: its ISRC, five characters of six bits, seven digits in BCD.
  EXPECT_EQ(q(1110),
            (std::vector<uint8_t>{0x03, 0x96, 0x34, 0x52, 0x4C, 0x99, 0x12, 0x34, 0x50, 0x60}));
  EXPECT_EQ(q(110)[0], 0x01);  // track 1 has none
  // Track 2's pregap starts at 860: position data there, the catalogue number a block later.
  const std::vector<uint8_t> pregapStart = q(860);
  EXPECT_EQ(std::vector<uint8_t>(pregapStart.begin(), pregapStart.begin() + 3),
            (std::vector<uint8_t>{0x01, 0x02, 0x00}));
  // The number gives way to the index start and moves on by one block; it is not dropped for this
  // round.
  EXPECT_EQ(q(861)[0], 0x02);
}

TEST_F(SessionAtOnceTest, StoppingHalfWaySpoilsTheDisc) {
  ASSERT_TRUE(Select({2, 0, 0}).Good());
  ASSERT_TRUE(SendCue(kTwoAudioTracks).Good());
  // Stops at LBA 349, with 1800 of the sheet's 2300 blocks still owed.
  ASSERT_TRUE(WriteBlocks(-150, 500, 2352, AudioBlock).Good());
  EXPECT_EQ(None(kSyncCache).sense, kSenseCommandSequence);
  // The disc counts as complete, so nothing can be added, but the last session lacks the complete
  // state that a finished recording shows as 0x0E.
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x0A);
  EXPECT_EQ(In(ReadToc(0), 1024).sense, kSenseInvalidFieldInCdb);
  EXPECT_EQ(In(TrackInfo(0xFF), 100).sense, kSenseInvalidFieldInCdb);
  ASSERT_TRUE(Select({2, 0, 0}).Good());
  // The parameters were accepted just before, so it is the spoiled disc that keeps a second
  // attempt out.
  EXPECT_EQ(SendCue(kTwoAudioTracks).sense, kSenseCommandSequence);
}

TEST_F(SessionAtOnceTest, TestWriteRecordsNothing) {
  ASSERT_TRUE(Select({2, 0, 0, true}).Good());
  ASSERT_TRUE(SendCue(kTwoAudioTracks).Good());
  ASSERT_TRUE(WriteBlocks(-150, 2300, 2352, AudioBlock).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);
  // Opening the folder again shows that the test write left nothing in the stored disc either, not
  // just in the running drive.
  Close();
  Open();
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);
}

// A sheet whose lead-out lies past the disc's last possible lead-out is taken, as by recorders
// that overburn; the WRITE that reaches past what the disc holds fails, and the lead-in burnt for
// the sheet spoils the disc. A disc that holds a little more than its ATIP says takes it all.
TEST_F(SessionAtOnceTest, AWritePastTheDiscsEndSpoilsIt) {
  // The two audio tracks, the second running to 01:02:01 (LBA 4501).
  std::vector<uint8_t> sheet = kTwoAudioTracks;
  // Bytes 45 to 47 are the lead-out's time. 01:02:01 is frame 4651, less 150 is LBA 4501, one past
  // the lead-out at 4500 that the disc's ATIP gives.
  sheet[45] = 1;
  sheet[46] = 2;
  sheet[47] = 1;
  const std::string shortDisc =
      "kestralune-virtual-disc 1\nmedium cd-r\natip lead-in=-11634 lead-out=4500\n";
  for (const int overburn : {0, 1}) {
    SCOPED_TRACE(overburn);
    Close();
    WriteFile(Folder() / "disc.txt", std::vector<uint8_t>(shortDisc.begin(), shortDisc.end()));
    Open();
    vdrive::DriveFaults faults;
    faults.overburnBlocks = overburn;
    Drive().SetFaults(faults);
    ASSERT_TRUE(Select({2, 0, 0}).Good());
    ASSERT_TRUE(SendCue(sheet).Good());
    // 4651 blocks from -150 end at LBA 4500, exactly one block beyond what the disc holds without
    // overburning.
    const Answer last = WriteBlocks(-150, 4651, 2352, AudioBlock);
    const Answer synced = None(kSyncCache);
    if (overburn == 0) {
      EXPECT_EQ(last.sense, kSenseLbaOutOfRange);
      // The information field names the first block that does not fit.
      EXPECT_EQ(last.information, 4500);
      EXPECT_EQ(synced.sense, kSenseCommandSequence);
      EXPECT_EQ(In(kDiscInfo, 100).data.at(2), 0x0A);
    } else {
      EXPECT_TRUE(last.Good()) << last.sense;
      EXPECT_TRUE(synced.Good()) << synced.sense;
      EXPECT_EQ(In(kDiscInfo, 100).data.at(2), 0x0E);
    }
  }
}

}  // namespace
}  // namespace kl::test
