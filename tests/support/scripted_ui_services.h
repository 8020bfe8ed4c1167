// UiServices for tests: records every box and prompt, answers from a script. A box or prompt
// that the script did not foresee answers No / Cancel, so a test never blocks.
#pragma once

#include <deque>
#include <mutex>

#include "platform/ui_services.h"

namespace kl {

struct RecordedBox {
  BoxKind kind;
  BoxButtons buttons;
  std::string text;
  BoxAnswer answer;
};

struct RecordedPrompt {
  enum class Kind { kOpen, kOpenMany, kSave, kFolder } kind;
  FilePrompt prompt;
};

class ScriptedUiServices : public UiServices {
 public:
  // Answers for the Yes/No boxes, in order; OK boxes take no answer from the script.
  void QueueAnswer(BoxAnswer answer);
  // Answers for the prompts, in order; an empty vector is a cancelled prompt.
  void QueueFiles(std::vector<std::string> files);

  BoxAnswer ShowBox(BoxKind kind, std::string_view text, BoxButtons buttons) override;
  std::optional<std::string> PromptOpenFile(const FilePrompt& prompt) override;
  std::vector<std::string> PromptOpenFiles(const FilePrompt& prompt) override;
  std::optional<std::string> PromptSaveFile(const FilePrompt& prompt) override;
  std::optional<std::string> PromptFolder(const FilePrompt& prompt) override;

  std::vector<RecordedBox> Boxes() const;
  std::vector<RecordedPrompt> Prompts() const;
  // Texts of the boxes only, for compact expectations.
  std::vector<std::string> BoxTexts() const;
  void Clear();

 private:
  std::vector<std::string> NextFiles(RecordedPrompt::Kind kind, const FilePrompt& prompt);

  // Guards the scripted answers and the records: workers ask while the test reads.
  mutable std::mutex mutex_;
  std::deque<BoxAnswer> answers_;
  std::deque<std::vector<std::string>> files_;
  std::vector<RecordedBox> boxes_;
  std::vector<RecordedPrompt> prompts_;
};

}  // namespace kl
