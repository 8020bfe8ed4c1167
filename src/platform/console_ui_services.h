// UiServices for the command line: box texts go to an error stream exactly as the boxes show
// them, questions are answered by the --yes option and the answer is printed after the text.
// Commands take their file names from their arguments, so a prompt that still comes up is
// cancelled (its title is printed so that the user sees what was skipped).
#pragma once

#include <iosfwd>
#include <mutex>

#include "platform/ui_services.h"

namespace kl {

class ConsoleUiServices : public UiServices {
 public:
  ConsoleUiServices(std::ostream& err, bool answerYes);

  BoxAnswer ShowBox(BoxKind kind, std::string_view text, BoxButtons buttons) override;
  std::optional<std::string> PromptOpenFile(const FilePrompt& prompt) override;
  std::vector<std::string> PromptOpenFiles(const FilePrompt& prompt) override;
  std::optional<std::string> PromptSaveFile(const FilePrompt& prompt) override;
  std::optional<std::string> PromptFolder(const FilePrompt& prompt) override;

 private:
  std::mutex mutex_;  // one box or prompt at a time on err_, whichever thread asks
  std::ostream& err_;
  bool answerYes_;
};

}  // namespace kl
