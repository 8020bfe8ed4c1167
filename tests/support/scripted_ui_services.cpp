/*
 * Answers boxes and file prompts from two separate first-in, first-out queues that the test fills,
 * and records each request. The four prompt methods share one file queue through NextFiles, so
 * lists must be queued in the order the prompts will come, whatever their kind. One mutex guards
 * the queues and the records.
 */
#include "support/scripted_ui_services.h"

namespace kl {

void ScriptedUiServices::QueueAnswer(BoxAnswer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

void ScriptedUiServices::QueueFiles(std::vector<std::string> files) {
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(files));
}

BoxAnswer ScriptedUiServices::ShowBox(BoxKind kind, std::string_view text, BoxButtons buttons) {
  std::lock_guard lock(mutex_);
  BoxAnswer answer = BoxAnswer::kOk;
  // Only a Yes/No box uses up an answer: with one queued, an OK box returns kOk and leaves it for
  // the next Yes/No box. An empty queue gives kNo.
  if (buttons == BoxButtons::kYesNo) {
    answer = BoxAnswer::kNo;
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
  }
  boxes_.push_back(RecordedBox{kind, buttons, std::string(text), answer});
  return answer;
}

std::vector<std::string> ScriptedUiServices::NextFiles(RecordedPrompt::Kind kind,
                                                       const FilePrompt& prompt) {
  std::lock_guard lock(mutex_);
  // Recorded before the queue is checked, so a prompt that finds no answer still shows in
  // Prompts().
  prompts_.push_back(RecordedPrompt{kind, prompt});
  if (files_.empty()) return {};
  std::vector<std::string> files = std::move(files_.front());
  files_.pop_front();
  return files;
}

std::optional<std::string> ScriptedUiServices::PromptOpenFile(const FilePrompt& prompt) {
  // NextFiles takes the mutex itself; holding it here as well would lock a non-recursive mutex
  // twice.
  std::vector<std::string> files = NextFiles(RecordedPrompt::Kind::kOpen, prompt);
  if (files.empty()) return std::nullopt;
  // The queued list is used up whole: {a, b} returns a and drops b.
  return std::move(files.front());
}

std::vector<std::string> ScriptedUiServices::PromptOpenFiles(const FilePrompt& prompt) {
  return NextFiles(RecordedPrompt::Kind::kOpenMany, prompt);
}

std::optional<std::string> ScriptedUiServices::PromptSaveFile(const FilePrompt& prompt) {
  std::vector<std::string> files = NextFiles(RecordedPrompt::Kind::kSave, prompt);
  if (files.empty()) return std::nullopt;
  return std::move(files.front());
}

std::optional<std::string> ScriptedUiServices::PromptFolder(const FilePrompt& prompt) {
  std::vector<std::string> files = NextFiles(RecordedPrompt::Kind::kFolder, prompt);
  if (files.empty()) return std::nullopt;
  return std::move(files.front());
}

std::vector<RecordedBox> ScriptedUiServices::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::vector<RecordedPrompt> ScriptedUiServices::Prompts() const {
  std::lock_guard lock(mutex_);
  return prompts_;
}

std::vector<std::string> ScriptedUiServices::BoxTexts() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  texts.reserve(boxes_.size());
  for (const RecordedBox& box : boxes_) texts.push_back(box.text);
  return texts;
}

void ScriptedUiServices::Clear() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  files_.clear();
  boxes_.clear();
  prompts_.clear();
}

}  // namespace kl
