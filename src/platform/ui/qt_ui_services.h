// The desktop program's message boxes and file prompts: QMessageBox and QFileDialog. A call from
// a worker thread is carried over to the GUI thread, where dialogs must live, and waits there.
#pragma once

#include "platform/ui_services.h"

namespace kl {

class QtUiServices : public UiServices {
 public:
  BoxAnswer ShowBox(BoxKind kind, std::string_view text, BoxButtons buttons) override;
  std::optional<std::string> PromptOpenFile(const FilePrompt& prompt) override;
  std::vector<std::string> PromptOpenFiles(const FilePrompt& prompt) override;
  std::optional<std::string> PromptSaveFile(const FilePrompt& prompt) override;
  std::optional<std::string> PromptFolder(const FilePrompt& prompt) override;
};

}  // namespace kl
