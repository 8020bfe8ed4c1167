// Reading a cue sheet from its file asks nobody: an image that is nowhere to be found comes back
// as the question to ask, and the user's answers are taken in the order the images were missed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/cue.h"
#include "support/temp_dir.h"

namespace kl {
namespace {

namespace fs = std::filesystem;

std::vector<int32_t> Sizes(const CueSheetImport& imported) {
  std::vector<int32_t> sizes;
  for (const TTrackList& list : imported.lists) {
    for (const TTrackImageData& track : list) sizes.push_back(track.SizeInSectors);
  }
  return sizes;
}

TEST(CueSheetFile, MissingImagesComeBackAsQuestionsAnsweredInOrder) {
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "first.bin", 4 * 2352);
  test::MakeSizedFile(dir.Path() / "elsewhere" / "moved.bin", 6 * 2352);
  test::MakeSizedFile(dir.Path() / "elsewhere" / "other.bin", 2 * 2352);
  const std::string sheet = dir / "three.cue";
  // The same missing name twice: each FILE line is a question of its own.
  test::WriteText(sheet,
                  "FILE \"first.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                  "FILE \"C:\\Rips\\gone.bin\" BINARY\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n"
                  "FILE \"gone.bin\" BINARY\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n");
  const fs::path folder = fs::absolute(dir.Path()).lexically_normal();

  const CueSheetImport unanswered = ReadCueSheet(sheet, {});
  EXPECT_TRUE(unanswered.Failed());
  EXPECT_TRUE(unanswered.error.empty());
  ASSERT_TRUE(unanswered.missing);
  EXPECT_EQ(unanswered.missing->title, CueImageNotFoundTitle((folder / "gone.bin").string()));
  EXPECT_EQ(unanswered.missing->directory, folder.string());
  EXPECT_EQ(unanswered.missing->fileName, "gone.bin");
  EXPECT_EQ(unanswered.missing->filter, "All files (*)");

  const std::string moved = (dir.Path() / "elsewhere" / "moved.bin").string();
  const CueSheetImport once = ReadCueSheet(sheet, {moved});
  EXPECT_TRUE(once.Failed());
  EXPECT_TRUE(once.missing);

  const CueSheetImport whole =
      ReadCueSheet(sheet, {moved, (dir.Path() / "elsewhere" / "other.bin").string()});
  ASSERT_FALSE(whole.Failed()) << whole.error;
  EXPECT_FALSE(whole.missing);
  EXPECT_EQ(Sizes(whole), (std::vector<int32_t>{4, 6, 2}));

  // An answer that names no file ends the reading with the box that says so.
  const CueSheetImport wrong = ReadCueSheet(sheet, {(dir.Path() / "no-such.bin").string()});
  EXPECT_TRUE(wrong.Failed());
  EXPECT_EQ(wrong.error, kCueImageNotFoundByUser);
  EXPECT_FALSE(wrong.missing);
}

// Asking goes on until every image is found, and stops as soon as the user gives up.
TEST(CueSheetFile, AskingReadsAgainWithEachAnswer) {
  test::TempDir dir;
  test::MakeSizedFile(dir.Path() / "elsewhere" / "a.bin", 3 * 2352);
  const std::string sheet = dir / "one.cue";
  test::WriteText(sheet, "FILE \"lost.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
  std::vector<std::string> asked;
  const CueSheetImport found = ReadCueSheetAsking(sheet, [&](const FilePrompt& prompt) {
    asked.push_back(prompt.fileName);
    return std::optional<std::string>((dir.Path() / "elsewhere" / "a.bin").string());
  });
  EXPECT_EQ(Sizes(found), std::vector<int32_t>{3});
  EXPECT_EQ(asked, std::vector<std::string>{"lost.bin"});

  const CueSheetImport givenUp =
      ReadCueSheetAsking(sheet, [](const FilePrompt&) { return std::optional<std::string>(); });
  EXPECT_TRUE(givenUp.Failed());
  EXPECT_TRUE(givenUp.error.empty());
}

}  // namespace
}  // namespace kl
