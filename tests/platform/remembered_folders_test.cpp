#include <gtest/gtest.h>

#include "platform/remembered_folders.h"
#include "platform/settings.h"
#include "support/scripted_ui_services.h"

namespace kl {
namespace {

// A save prompt without a folder of its own opens in the folder of its last answer, kept per
// prompt in the settings; a prompt that names its folder keeps it; a cancelled one changes
// nothing.
TEST(RememberedFolders, SavePromptsOpenWhereTheirLastAnswerWas) {
  ScriptedUiServices inner;
  MemorySettings settings;
  RememberedFolders ui(inner, settings);
  FilePrompt iso{"Save ISO 9660 image", "", "", ""};
  FilePrompt cue{"Save Cue sheet", "", "", ""};

  inner.QueueFiles({"/discs/mine/first.iso"});
  EXPECT_EQ(ui.PromptSaveFile(iso), "/discs/mine/first.iso");
  EXPECT_FALSE(ui.PromptSaveFile(iso));  // cancelled
  inner.QueueFiles({"/elsewhere/copy.cue"});
  EXPECT_TRUE(ui.PromptSaveFile(cue));
  FilePrompt named = iso;
  named.directory = "/chosen/by/caller";
  EXPECT_FALSE(ui.PromptSaveFile(named));
  EXPECT_FALSE(ui.PromptSaveFile(cue));

  const std::vector<RecordedPrompt> prompts = inner.Prompts();
  ASSERT_EQ(prompts.size(), 5u);
  EXPECT_EQ(prompts[0].prompt.directory, "");
  EXPECT_EQ(prompts[1].prompt.directory, "/discs/mine");
  EXPECT_EQ(prompts[2].prompt.directory, "");
  EXPECT_EQ(prompts[3].prompt.directory, "/chosen/by/caller");
  EXPECT_EQ(prompts[4].prompt.directory, "/elsewhere");
  EXPECT_EQ(settings.Read(SaveFolderKey("Save ISO 9660 image")), "/discs/mine");
}

}  // namespace
}  // namespace kl
