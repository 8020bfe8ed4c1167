// The folders of the save prompts kept between runs: a prompt that names no folder of its own
// opens in the one its last answer was in. Wraps the program's own boxes and prompts.
#pragma once

#include <string>

#include "platform/settings.h"
#include "platform/ui_services.h"

namespace kl {

class RememberedFolders : public UiServices {
 public:
  // Both must outlive this.
  RememberedFolders(UiServices& inner, Settings& settings) : inner_(inner), settings_(settings) {}

  BoxAnswer ShowBox(BoxKind kind, std::string_view text, BoxButtons buttons) override {
    return inner_.ShowBox(kind, text, buttons);
  }
  std::optional<std::string> PromptOpenFile(const FilePrompt& prompt) override {
    return inner_.PromptOpenFile(prompt);
  }
  std::vector<std::string> PromptOpenFiles(const FilePrompt& prompt) override {
    return inner_.PromptOpenFiles(prompt);
  }
  std::optional<std::string> PromptSaveFile(const FilePrompt& prompt) override;
  std::optional<std::string> PromptFolder(const FilePrompt& prompt) override {
    return inner_.PromptFolder(prompt);
  }

 private:
  UiServices& inner_;
  Settings& settings_;
};

// The settings key of a save prompt's last folder: one per prompt title.
std::string SaveFolderKey(std::string_view promptTitle);

}  // namespace kl
