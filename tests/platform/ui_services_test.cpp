#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console_ui_services.h"
#include "support/scripted_ui_services.h"

namespace kl {
namespace {

TEST(ScriptedUiServices, AnswersQuestionsInOrderAndNoWhenUnforeseen) {
  ScriptedUiServices ui;
  ui.QueueAnswer(BoxAnswer::kYes);
  ui.QueueAnswer(BoxAnswer::kNo);

  EXPECT_TRUE(ui.Ask(BoxKind::kWarning, "first?"));
  // OK boxes take no answer from the script: the next question still gets the queued No.
  ui.Error("broken");
  EXPECT_FALSE(ui.Ask(BoxKind::kPlain, "second?"));
  ui.QueueAnswer(BoxAnswer::kYes);
  // Drops the Yes queued just above as well as the boxes recorded so far, which is why the next
  // question gets No and only one box is listed afterwards.
  ui.Clear();
  EXPECT_FALSE(ui.Ask(BoxKind::kInformation, "unforeseen?"));

  const std::vector<RecordedBox> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "unforeseen?");
  EXPECT_EQ(boxes[0].answer, BoxAnswer::kNo);
}

TEST(ScriptedUiServices, RecordsEveryBoxWithKindButtonsAndAnswer) {
  ScriptedUiServices ui;
  // Queued before four OK boxes and still there for the question at the end, as the last row of
  // the table shows.
  ui.QueueAnswer(BoxAnswer::kYes);
  ui.Message("m");
  ui.Information("i");
  ui.Warning("w");
  ui.Error("e");
  ui.Ask(BoxKind::kWarning, "q");

  const std::vector<RecordedBox> boxes = ui.Boxes();
  // Has to stop the test on a mismatch, because the loop below uses the same index for the
  // expected table.
  ASSERT_EQ(boxes.size(), 5u);
  const struct {
    BoxKind kind;
    BoxButtons buttons;
    const char* text;
    BoxAnswer answer;
  } expected[] = {
      {BoxKind::kPlain, BoxButtons::kOk, "m", BoxAnswer::kOk},
      {BoxKind::kInformation, BoxButtons::kOk, "i", BoxAnswer::kOk},
      {BoxKind::kWarning, BoxButtons::kOk, "w", BoxAnswer::kOk},
      {BoxKind::kError, BoxButtons::kOk, "e", BoxAnswer::kOk},
      {BoxKind::kWarning, BoxButtons::kYesNo, "q", BoxAnswer::kYes},
  };
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(boxes[i].kind, expected[i].kind);
    EXPECT_EQ(boxes[i].buttons, expected[i].buttons);
    EXPECT_EQ(boxes[i].text, expected[i].text);
    EXPECT_EQ(boxes[i].answer, expected[i].answer);
  }
  EXPECT_EQ(ui.BoxTexts(), (std::vector<std::string>{"m", "i", "w", "e", "q"}));
}

TEST(ScriptedUiServices, PromptsTakeScriptedFilesInOrderAndCancelWhenUnforeseen) {
  ScriptedUiServices ui;
  // Each call queues the reply to one prompt, and an empty list means cancel. Open, save and
  // multi-file prompts all draw from the same queue, so the order of the calls matters.
  ui.QueueFiles({"/discs/a.cue"});
  ui.QueueFiles({});  // the user cancels the second prompt
  ui.QueueFiles({"/x/1.wav", "/x/2.wav"});

  EXPECT_EQ(ui.PromptOpenFile({"Open", "Cue sheets (*.cue)", "/discs", ""}), "/discs/a.cue");
  EXPECT_EQ(ui.PromptSaveFile({"Save", "", "", "copy.cue"}), std::nullopt);
  EXPECT_EQ(ui.PromptOpenFiles({"Add", "", "", ""}),
            (std::vector<std::string>{"/x/1.wav", "/x/2.wav"}));
  EXPECT_EQ(ui.PromptSaveFile({"Unforeseen", "", "", ""}), std::nullopt);
  EXPECT_TRUE(ui.PromptOpenFiles({"Unforeseen too", "", "", ""}).empty());

  const std::vector<RecordedPrompt> prompts = ui.Prompts();
  // Cancelled and unforeseen prompts are recorded too: three scripted and two beyond the script.
  ASSERT_EQ(prompts.size(), 5u);
  EXPECT_EQ(prompts[0].kind, RecordedPrompt::Kind::kOpen);
  EXPECT_EQ(prompts[0].prompt.filter, "Cue sheets (*.cue)");
  EXPECT_EQ(prompts[0].prompt.directory, "/discs");
  EXPECT_EQ(prompts[1].kind, RecordedPrompt::Kind::kSave);
  EXPECT_EQ(prompts[1].prompt.fileName, "copy.cue");
  EXPECT_EQ(prompts[2].kind, RecordedPrompt::Kind::kOpenMany);
  EXPECT_EQ(prompts[3].prompt.title, "Unforeseen");
  EXPECT_TRUE(ui.BoxTexts().empty());
}

TEST(ConsoleUiServices, PrintsBoxTextsExactlyAndAnswersFromYesOption) {
  // An OK box prints its text and a newline whatever the option says. A question also gets "
  // [Yes/No] " and the answer chosen, so the output shows what was decided.
  const struct {
    const char* name;
    bool answerYes;
    BoxKind kind;
    BoxButtons buttons;
    std::string text;
    std::string printed;
    BoxAnswer answer;
  } cases[] = {
      {"error", false, BoxKind::kError, BoxButtons::kOk, "No CD drives are detected in this system",
       "No CD drives are detected in this system\n", BoxAnswer::kOk},
      {"ok box ignores --yes", true, BoxKind::kInformation, BoxButtons::kOk, "Done", "Done\n",
       BoxAnswer::kOk},
      {"several lines", false, BoxKind::kWarning, BoxButtons::kOk, "Line one\nLine two",
       "Line one\nLine two\n", BoxAnswer::kOk},
      {"question without --yes", false, BoxKind::kWarning, BoxButtons::kYesNo,
       "Overwrite the file?", "Overwrite the file? [Yes/No] No\n", BoxAnswer::kNo},
      {"question with --yes", true, BoxKind::kPlain, BoxButtons::kYesNo, "Overwrite the file?",
       "Overwrite the file? [Yes/No] Yes\n", BoxAnswer::kYes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream err;
    ConsoleUiServices ui(err, c.answerYes);
    EXPECT_EQ(ui.ShowBox(c.kind, c.text, c.buttons), c.answer);
    EXPECT_EQ(err.str(), c.printed);
  }
}

TEST(ConsoleUiServices, PromptsAreCancelledAndNamed) {
  std::ostringstream err;
  // Answering yes is switched on here to show that it covers questions only: a file prompt has no
  // default file to give and is still cancelled.
  ConsoleUiServices ui(err, true);
  EXPECT_EQ(ui.PromptOpenFile({"Open Cue Sheet", "", "", ""}), std::nullopt);
  EXPECT_TRUE(ui.PromptOpenFiles({"Add Tracks", "", "", ""}).empty());
  EXPECT_EQ(ui.PromptSaveFile({"Save Image", "", "", ""}), std::nullopt);
  EXPECT_EQ(err.str(),
            "Open Cue Sheet [cancelled]\nAdd Tracks [cancelled]\nSave Image [cancelled]\n");
}

// Worker threads report through the same object; their lines must not run into each other.
TEST(ConsoleUiServices, LinesFromSeveralThreadsStayWhole) {
  std::ostringstream err;
  ConsoleUiServices ui(err, false);
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing it; the shared
    // object is captured by reference and outlives the joins.
    threads.emplace_back([&ui, t] {
      const std::string text = "thread " + std::to_string(t) + " reports a fairly long line";
      for (int i = 0; i < kLines; ++i) ui.Error(text);
    });
  }
  // The stream may be read only after every writer has finished.
  for (std::thread& thread : threads) thread.join();
  std::istringstream lines(err.str());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    // Two texts run together on one line would still begin and end correctly, but their second
    // newline would then leave an empty line, which fails here.
    EXPECT_TRUE(line.starts_with("thread ") && line.ends_with(" reports a fairly long line"))
        << line;
  }
  // 4 threads with 200 lines each make 800, so a lost line shows up as well.
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace kl
