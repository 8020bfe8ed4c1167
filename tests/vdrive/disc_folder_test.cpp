// The disc folder: what one drive records the next one reads, a recording that never finished
// leaves no trace, and a damaged or foreign folder is refused.
#include <fstream>

#include "scsi/scsi_texts.h"
#include "vdrive/disc_image.h"
#include "vdrive/disc_state.h"
#include "vdrive_support.h"

namespace kl::test {
namespace {

void UserBlock(int32_t lba, uint8_t* block) {
  for (int i = 0; i < 2048; ++i) block[i] = static_cast<uint8_t>(lba * 11 + i);
}

class DiscFolderTest : public DriveFixture {
 protected:
  int32_t NextWritable() { return static_cast<int32_t>(Get32(In(TrackInfo(0xFF), 100).data, 12)); }
};

TEST_F(DiscFolderTest, ADiscBurnedByOneDriveIsReadByTheNext) {
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 400, 2048, UserBlock).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  ASSERT_TRUE(None(kCloseSession).Good());
  const Answer toc = In(ReadToc(2), 1024);
  const Answer sectors = In(ReadCd(0, 400, 0xF8, 1), 400 * 2448);
  ASSERT_TRUE(sectors.Good());
  Close();
  Open();
  EXPECT_EQ(In(ReadToc(2), 1024).data, toc.data);
  EXPECT_EQ(In(ReadCd(0, 400, 0xF8, 1), 400 * 2448).data, sectors.data);
}

TEST_F(DiscFolderTest, AnUnfinishedTrackReadsAsUnrecorded) {
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 300, 2048, UserBlock).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  const int32_t second = NextWritable();
  ASSERT_TRUE(WriteBlocks(second, 300, 2048, [](int32_t lba, uint8_t* block) {
                std::memset(block, 0xEE, 2048);
                block[0] = static_cast<uint8_t>(lba);
              }).Good());
  // The program dies before synchronising: the drive object goes without a word.
  Close();
  Open();
  EXPECT_EQ(In(kDiscInfo, 100).data[6], 2);
  EXPECT_EQ(In(ReadCd(second, 1, 0xF8), 2352).sense, kSenseLbaOutOfRange);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_EQ(NextWritable(), second);
  // Written again, the track holds only what was sent this time.
  ASSERT_TRUE(WriteBlocks(second, 300, 2048, UserBlock).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  std::vector<uint8_t> expected(2048);
  UserBlock(second + 7, expected.data());
  EXPECT_EQ(In(ReadCd(second + 7, 1, 0x10), 2048).data, expected);
}

TEST_F(DiscFolderTest, AWriteTheStoreCannotTakeIsAWriteError) {
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 100, 2048, UserBlock).Good());
  {
    // The file system fills up right behind what is already stored.
    FileSizeLimit full(std::filesystem::file_size(Folder() / "sectors.bin"));
    const Answer refused = WriteBlocks(100, 27, 2048, UserBlock);
    EXPECT_FALSE(refused.Good());
    EXPECT_EQ(refused.sense, kSenseWriteError);
  }
  // Nothing of the refused write counts; once there is room again it can be sent again.
  ASSERT_EQ(NextWritable(), 100);
  ASSERT_TRUE(WriteBlocks(100, 27, 2048, UserBlock).Good());
  ASSERT_TRUE(WriteBlocks(127, 173, 2048, UserBlock).Good());  // four seconds, closed
  ASSERT_TRUE(None(kSyncCache).Good());
  std::vector<uint8_t> expected(2048);
  UserBlock(110, expected.data());
  EXPECT_EQ(In(ReadCd(110, 1, 0x10), 2048).data, expected);
}

TEST_F(DiscFolderTest, AnInterruptedDescriptionLeavesTheOldOneInForce) {
  // Cut off while being written, and whole but never renamed into place (a crash between its
  // flush and the rename): either way only disc.txt counts.
  vdrive::DiscState recorded = vdrive::BlankCdr(80);
  recorded.tracks.push_back({1, 1, 4, vdrive::TrackData::kMode1, -150, 0, 400, 0, 2, true});
  recorded.sessions.push_back({1, 400, 0x00, vdrive::kMultiFinal});
  const std::string leftovers[] = {"kestralune-virtual-disc 1\nmedium pre",
                                   vdrive::SerializeDiscState(recorded)};
  for (const std::string& leftover : leftovers) {
    Close();
    std::ofstream(Folder() / "disc.txt.new", std::ios::trunc) << leftover;
    Open();
    EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00) << leftover;
  }
}

TEST_F(DiscFolderTest, DrivesOfSeveralProgramsShareTheFolderWhileOneClaimsIt) {
  // Another program's drive on the same folder, as the programs of a machine share its drive.
  std::string error;
  auto other = EmulatedAdapter::Open({Folder()}, error);
  ASSERT_TRUE(other) << error;
  auto OtherIn = [&other](const Cdb& cdb, size_t length) {
    std::vector<uint8_t> buffer(length, 0);
    return Execute(*other, cdb, DataDirection::kFromDevice, buffer);
  };
  EXPECT_FALSE(EmulatedAdapter::Open({Folder(), Folder()}, error));
  EXPECT_EQ(error, vdrive::FolderInUseText(Folder()));

  // One of them at a time holds it for a recording, until its claim goes.
  std::string failure;
  auto claim = adapter_->Claim(0, 0, failure);
  ASSERT_TRUE(claim) << failure;
  EXPECT_FALSE(other->Claim(0, 0, failure));
  EXPECT_EQ(failure, kDriveInUseText);

  // What the claiming drive records, the other reads at its next command.
  const Answer blankToc = OtherIn(ReadToc(2), 1024);
  ASSERT_TRUE(Select({1, 4, 8}).Good());
  ASSERT_TRUE(WriteBlocks(0, 400, 2048, UserBlock).Good());
  ASSERT_TRUE(None(kSyncCache).Good());
  ASSERT_TRUE(None(kCloseSession).Good());
  const Answer toc = In(ReadToc(2), 1024);
  EXPECT_NE(toc.data, blankToc.data);
  EXPECT_EQ(OtherIn(ReadToc(2), 1024).data, toc.data);
  claim.reset();
  EXPECT_TRUE(other->Claim(0, 0, failure)) << failure;

  // Another disc goes in only once no drive holds this one.
  EXPECT_TRUE(vdrive::BlankDisc(Folder(), 80, error));
  ASSERT_TRUE(None({0x1B, 0, 0, 0, 2, 0}).Good());
  other.reset();
  EXPECT_FALSE(vdrive::BlankDisc(Folder(), 80, error)) << error;
}

TEST_F(DiscFolderTest, RefusesFoldersThatHoldNoDiscOrADamagedOne) {
  Close();
  std::string error;
  const std::filesystem::path foreign = dir_.Path() / "foreign";
  std::filesystem::create_directories(foreign);
  std::ofstream(foreign / "notes.txt") << "mine";
  EXPECT_FALSE(EmulatedAdapter::Open({foreign}, error));
  EXPECT_EQ(error, vdrive::NotADiscFolderText(foreign));

  const char* damaged[] = {
      "kestralune-virtual-disc 2\nmedium cd-r\n",
      "kestralune-virtual-disc 1\nmedium cd-r\ntrack number=1 session=1 control=4 data=mode1 "
      "first=-150 start=0 end=-5 head=0 tail=2 tao=1\n",
      "kestralune-virtual-disc 1\nmedium cd-r\nsession number=1 lead-out=500 format=00 multi=0\n",
      "kestralune-virtual-disc 1\nmedium cd-r\nspoilt\nbogus\n",
      "kestralune-virtual-disc 1\nmedium cd-r\nunreadable first=10 count=0\n",
      "kestralune-virtual-disc 1\nmedium cd-r\nunreadable first=10 count=5\n"
      "unreadable first=14 count=1\n",
  };
  for (const char* text : damaged) {
    std::ofstream(Folder() / "disc.txt", std::ios::trunc) << text;
    EXPECT_FALSE(EmulatedAdapter::Open({Folder()}, error)) << text;
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
  }
  // A new blank disc is the way out.
  ASSERT_FALSE(vdrive::BlankDisc(Folder(), 80, error)) << error;
  Open();
  EXPECT_EQ(In(kDiscInfo, 100).data[2], 0x00);
}

TEST(DiscStateTest, TextFormRoundTrips) {
  vdrive::DiscState state = vdrive::BlankCdr(74);
  state.tracks.push_back({1, 1, 4, vdrive::TrackData::kMode1, -150, 0, 10002, 0, 2, true});
  state.tracks.push_back({2, 1, 0, vdrive::TrackData::kAudio, 10002, 10152, 15154, 5, 2, true});
  state.sessions.push_back({1, 15154, 0x20, vdrive::kMultiNext});
  state.tracks.push_back({3, 2, 4, vdrive::TrackData::kMode2, 26404, 26554, 27000, 0, 2, true});
  state.unreadable = {{300, 5}, {1000, 1}};
  vdrive::DiscState parsed;
  std::string error;
  ASSERT_FALSE(vdrive::ParseDiscState(vdrive::SerializeDiscState(state), parsed, error)) << error;
  EXPECT_EQ(parsed, state);
}

// The words of disc.txt are those of folders already written: each value keeps its word, and a
// word that is none of them is refused, never taken for another.
TEST(DiscStateTest, WordsOfTheDescription) {
  const std::pair<vdrive::TrackData, std::string> data[] = {
      {vdrive::TrackData::kAudio, "audio"},
      {vdrive::TrackData::kMode1, "mode1"},
      {vdrive::TrackData::kMode2, "mode2"},
      {vdrive::TrackData::kMode2Formless, "mode2-formless"}};
  for (const auto& [value, word] : data) {
    EXPECT_EQ(vdrive::TrackDataText(value), word);
    EXPECT_EQ(vdrive::ParseTrackData(word), value) << word;
  }
  const std::pair<vdrive::Medium, std::string> media[] = {{vdrive::Medium::kCdr, "cd-r"},
                                                          {vdrive::Medium::kCdrw, "cd-rw"},
                                                          {vdrive::Medium::kPressed, "pressed"}};
  for (const auto& [value, word] : media) {
    EXPECT_EQ(vdrive::MediumText(value), word);
    EXPECT_EQ(vdrive::ParseMedium(word), value) << word;
  }
  for (const char* word : {"", "Mode1", "mode2formless", "MODE1"}) {
    EXPECT_EQ(vdrive::ParseTrackData(word), std::nullopt) << word;
  }
  for (const char* word : {"", "cdr", "CD-R", "pressed "}) {
    EXPECT_EQ(vdrive::ParseMedium(word), std::nullopt) << word;
  }
}

TEST(DiscStateTest, UnreadableBlocksGatherIntoFewRanges) {
  std::vector<vdrive::BlockRange> ranges;
  for (const int32_t lba : {5, 6, 7, 9, 9}) vdrive::AddUnreadable(ranges, lba);
  EXPECT_EQ(ranges, (std::vector<vdrive::BlockRange>{{5, 3}, {9, 1}}));
  vdrive::DiscState state;
  state.unreadable = ranges;
  for (const int32_t lba : {4, 8, 10}) EXPECT_FALSE(state.Unreadable(lba)) << lba;
  for (const int32_t lba : {5, 7, 9}) EXPECT_TRUE(state.Unreadable(lba)) << lba;

  // A disc bad all over reads as bad from the last range on, rather than list every block.
  ranges.clear();
  const auto limit = static_cast<int32_t>(vdrive::kMaxUnreadableRanges);
  for (int32_t i = 0; i < limit + 5; ++i) vdrive::AddUnreadable(ranges, 2 * i);
  ASSERT_EQ(ranges.size(), vdrive::kMaxUnreadableRanges);
  EXPECT_EQ(ranges.back(), (vdrive::BlockRange{2 * (limit - 1), 11}));
}

}  // namespace
}  // namespace kl::test
