/*
 * Answers boxes and prompts at once without reading any input, so a command does not stop to wait
 * for a person. Each method writes its whole line under the one mutex and flushes it before
 * returning, so that lines from several threads do not mix.
 */
#include "platform/console_ui_services.h"

#include <ostream>

namespace kl {

namespace {

constexpr std::string_view kYesNoMark = " [Yes/No] ";
constexpr std::string_view kCancelledMark = " [cancelled]";

}  // namespace

ConsoleUiServices::ConsoleUiServices(std::ostream& err, bool answerYes)
    : err_(err), answerYes_(answerYes) {}

BoxAnswer ConsoleUiServices::ShowBox(BoxKind /*kind*/, std::string_view text, BoxButtons buttons) {
  std::lock_guard lock(mutex_);
  if (buttons == BoxButtons::kOk) {
    err_ << text << '\n' << std::flush;
    return BoxAnswer::kOk;
  }
  // The answer is fixed at construction; with answerYes_ false the line ends in "[Yes/No] No" and
  // the caller gets kNo.
  err_ << text << kYesNoMark << (answerYes_ ? "Yes" : "No") << '\n' << std::flush;
  return answerYes_ ? BoxAnswer::kYes : BoxAnswer::kNo;
}

std::optional<std::string> ConsoleUiServices::PromptOpenFile(const FilePrompt& prompt) {
  std::lock_guard lock(mutex_);
  err_ << prompt.title << kCancelledMark << '\n' << std::flush;
  return std::nullopt;
}

std::vector<std::string> ConsoleUiServices::PromptOpenFiles(const FilePrompt& prompt) {
  std::lock_guard lock(mutex_);
  err_ << prompt.title << kCancelledMark << '\n' << std::flush;
  // An empty list stands for cancelled here, where the single-file prompts return nullopt.
  return {};
}

std::optional<std::string> ConsoleUiServices::PromptSaveFile(const FilePrompt& prompt) {
  std::lock_guard lock(mutex_);
  err_ << prompt.title << kCancelledMark << '\n' << std::flush;
  return std::nullopt;
}

std::optional<std::string> ConsoleUiServices::PromptFolder(const FilePrompt& prompt) {
  std::lock_guard lock(mutex_);
  err_ << prompt.title << kCancelledMark << '\n' << std::flush;
  return std::nullopt;
}

}  // namespace kl
